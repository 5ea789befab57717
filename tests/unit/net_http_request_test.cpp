// http_request's body against the loopback HTTPS stand-in.
#include <gtest/gtest.h>

#include "https_standin.hpp"
#include "lib/commands/http.hpp"
#include "lib/net/guards.hpp"

namespace ovd::commands {
namespace {

using testing::HttpsStandin;

// The server is a member, so every test gets its own and starts with an empty request log. Tests
// that count requests or expect none rely on this.
class HttpRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = standin.server();
    s.Get("/status/500", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("<html><body>Oops</body></html>", "text/html");
    });
    // Replies with the method, a space and the body, so a test can read back what actually reached
    // the server, such as "POST {}".
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + " " + req.body, "text/plain");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Put("/echo", echo);
    s.Delete("/echo", echo);
    // set_header adds to the response headers without replacing, so X-Dup goes out twice, which is
    // what the duplicate rule needs.
    s.Get("/headers", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Dup", "first");
      res.set_header("X-Dup", "second");
      res.set_header("X-Latin", "caf\xC3\xA9");
      res.set_header("X-Plain", "fine");
      res.set_content("ok", "text/plain");
    });
    // The length of 6 covers the two mark bytes and two UTF-16LE units, NULs included. The
    // declared charset deliberately contradicts the mark.
    s.Get("/charset/utf16-bom", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string("\xFF\xFEh\0i\0", 6), "text/plain; charset=utf-8");
    });
    s.Get("/charset/latin1", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("caf\xE9", "text/plain; charset=ISO-8859-1");
    });
    s.Get("/charset/sjis", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("\x82\xA0", "text/plain;charset=\"Shift_JIS\"");
    });
    s.Get("/charset/none",
          [](const httplib::Request&, httplib::Response& res) { res.set_content("caf\xE9", "text/plain"); });
    s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo", 302); });
    s.Get("/huge-claim", [](const httplib::Request&, httplib::Response& res) {
      // Claims 2 GiB but sends five bytes, so the failure comes after the status and headers have
      // arrived.
      res.set_content_provider(std::size_t{2147483648}, "text/plain",
                               [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 sink.write("abcde", 5);
                                 return false;  // the connection drops long before the claimed length
                               });
    });
    standin.start();
  }

  // The default body is an empty optional, meaning no body at all, which is different from passing
  // an empty string.
  ApiRequest request(const std::string& path, std::string method = "GET",
                     std::map<std::string, std::string> headers = {}, std::optional<std::string> body = {}) {
    return ApiRequest{standin.url(host, path), std::move(method), std::move(headers), std::move(body)};
  }
  // The options route host to the loopback server, so the request keeps an allowlisted name in its
  // URL and still stays on this machine.
  Result<HttpResult> send(const ApiRequest& req) { return send_http_request(req, standin.options({host})); }

  HttpsStandin standin;
  std::string host = net::allowed_hosts()[0];
};

// Any completed exchange is a success to the caller, a 500 included. The error side of Result is
// kept for refusals and for failures to send or to read the response.
TEST_F(HttpRequestTest, every_status_is_a_result) {
  auto r = send(request("/status/500"));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body, "<html><body>Oops</body></html>");
  EXPECT_EQ(r->headers.at("content-type"), "text/html");
}

TEST_F(HttpRequestTest, method_mapping) {
  struct Case {
    const char* sent;
    const char* seen;
  };
  // The match ignores case, and a method outside the mapping falls back to GET, including the
  // empty string and HEAD.
  const Case cases[] = {{"post", "POST"}, {"Put", "PUT"}, {"delete", "DELETE"}, {"GET", "GET"},
                        {"patch", "GET"}, {"", "GET"},    {"HEAD", "GET"}};
  for (const auto& c : cases) {
    auto r = send(request("/echo", c.sent, {}, std::string("x")));
    ASSERT_TRUE(r) << r.error().text;
    // The echo "POST x" is cut at the first space, leaving "POST".
    EXPECT_EQ(r->body.substr(0, r->body.find(' ')), c.seen) << c.sent;
  }
}

TEST_F(HttpRequestTest, adds_no_headers_of_its_own_and_sends_the_callers) {
  // The body "{}" is sent without a declared type, so the Content-Type check below shows that none
  // is filled in on the caller's behalf.
  auto first = send(request("/echo", "POST", {{"X-Orva-Request-Id", "r1"}, {"Authorization", "Bearer t"}}, "{}"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, "POST {}");
  ASSERT_TRUE(send(request("/echo", "POST")));  // no body: nothing read from stdin, no length
  ASSERT_TRUE(send(request("/echo", "POST", {}, std::string())));
  // The log keeps the order of the three sends, which the indexes below rely on: 0 has the
  // caller's headers, 1 has no body and 2 has an empty one.
  auto log = standin.requests();
  ASSERT_EQ(log.size(), 3u);
  for (const auto& r : log) {
    EXPECT_FALSE(r.has_header("Accept")) << r.path;
    EXPECT_FALSE(r.has_header("Expect"));
    EXPECT_FALSE(r.has_header("User-Agent"));
    EXPECT_FALSE(r.has_header("Content-Type"));
  }
  EXPECT_EQ(log[0].header("X-Orva-Request-Id"), "r1");
  EXPECT_EQ(log[0].header("Authorization"), "Bearer t");
  EXPECT_FALSE(log[1].has_header("Content-Length"));
  // An empty body is still a body, so it is announced with length 0, while the request without one
  // carries no length at all.
  EXPECT_EQ(log[2].header("Content-Length"), "0");
}

TEST_F(HttpRequestTest, response_headers_are_filtered) {
  auto r = send(request("/headers"));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->headers.at("x-dup"), "second");
  // The value holds the bytes C3 A9, which are not visible ASCII, so the header is dropped rather
  // than decoded.
  EXPECT_EQ(r->headers.count("x-latin"), 0u);
  EXPECT_EQ(r->headers.at("x-plain"), "fine");
}

TEST_F(HttpRequestTest, body_decodes_by_charset) {
  struct Case {
    const char* path;
    const char* body;
  };
  // The mark wins over the declared utf-8 in the first row. In the last row no charset is given,
  // so UTF-8 applies and the lone byte E9 becomes U+FFFD, whereas the same byte under ISO-8859-1
  // is a valid letter.
  const Case cases[] = {{"/charset/utf16-bom", "hi"},
                        {"/charset/latin1", "caf\xC3\xA9"},
                        {"/charset/sjis", "\xE3\x81\x82"},
                        {"/charset/none", "caf\xEF\xBF\xBD"}};
  for (const auto& c : cases) {
    auto r = send(request(c.path));
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(r->body, c.body) << c.path;
  }
}

TEST_F(HttpRequestTest, refusals_send_nothing) {
  const std::string allowed = standin.url(host, "/echo");
  struct Case {
    std::string url;
  };
  const Case cases[] = {{"http://" + host + ":" + std::to_string(standin.port()) + "/echo"},
                        {standin.url("127.0.0.1", "/echo")},
                        {standin.url(host + ".", "/echo")},
                        {host + "/echo"},
                        {""}};
  for (const auto& c : cases) {
    auto r = send_http_request(ApiRequest{c.url, "GET", {}, {}}, standin.options({host, "127.0.0.1", host + "."}));
    ASSERT_FALSE(r) << c.url;
    EXPECT_EQ(r.error().text, "Refusing request to unapproved host: " + c.url);
  }
  EXPECT_TRUE(standin.requests().empty());
}

TEST_F(HttpRequestTest, backslash_before_at_goes_to_the_allowed_host) {
  // A lax parser would connect to 127.0.0.1 here; the WHATWG reading is the
  // allowed host with the path "/@127.0.0.1:<port>/echo".
  const std::string url = "https://" + host + ":" + std::to_string(standin.port()) +
                          "\\@127.0.0.1:" + std::to_string(standin.port()) + "/echo";
  auto r = send(ApiRequest{url, "GET", {}, {}});
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->status, 404);
  ASSERT_EQ(standin.requests().size(), 1u);
  // The parser turned the backslash into the slash that opens the path, and the "@" stayed an
  // ordinary path character.
  EXPECT_EQ(standin.requests()[0].path, "/@127.0.0.1:" + std::to_string(standin.port()) + "/echo");
  EXPECT_EQ(standin.requests()[0].header("Host"), host + ":" + std::to_string(standin.port()));
}

TEST_F(HttpRequestTest, bad_headers_fail_before_sending) {
  // The method is given in lower case to show that the error text repeats the caller's spelling,
  // not the mapped one.
  const auto req1 = request("/echo", "post", {{"X-A", "v\r\nX-Injected: 1"}});
  auto r1 = send(req1);
  ASSERT_FALSE(r1);
  EXPECT_EQ(r1.error().text,
            "Request failed: invalid HTTP header value for \"X-A\" (url: " + req1.url + ", method: post)");
  auto r2 = send(request("/echo", "GET", {{"Bad Name", "v"}}));
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().text.rfind("Request failed: invalid HTTP header name", 0), 0u);
  auto r3 = send(request("/echo", "GET", {{"X-Nul", std::string("a\0b", 3)}}));
  ASSERT_FALSE(r3);
  // Every control character but TAB is refused, DEL too.
  for (const char* value : {"a\x01", "\x08", "a\x0Bz", "\x1F", "a\x7F"}) {
    auto r = send(request("/echo", "GET", {{"X-Ctl", value}}));
    ASSERT_FALSE(r) << ::testing::PrintToString(value);
    EXPECT_EQ(r.error().text.rfind("Request failed: invalid HTTP header value for \"X-Ctl\"", 0), 0u);
  }
  // E9 announces a three-byte UTF-8 sequence, but the string ends right after it.
  const auto req4 = request("/echo", "POST", {}, std::string("caf\xE9"));
  auto r4 = send(req4);
  ASSERT_FALSE(r4);
  EXPECT_EQ(r4.error().text,
            "Request failed: the request body is not valid UTF-8 (url: " + req4.url + ", method: POST)");
  // This has to come before the last request, which is valid and does reach the server.
  EXPECT_TRUE(standin.requests().empty());
  EXPECT_TRUE(send(request("/echo", "GET", {{"X-Tab", "a\tb \xC3\xA5"}})));  // TAB and UTF-8 bytes pass
}

TEST_F(HttpRequestTest, transport_failure_text) {
  const int closed_port = testing::unused_loopback_port();
  const std::string url = "https://" + host + ":" + std::to_string(closed_port) + "/x";
  net::TransportOptions o = standin.options({});
  o.resolve = {host + ":" + std::to_string(closed_port) + ":127.0.0.1"};
  auto r = send_http_request(ApiRequest{url, "Post", {}, {}}, o);
  ASSERT_FALSE(r);
  const std::string& t = r.error().text;
  EXPECT_EQ(t.rfind("Request failed: ", 0), 0u) << t;
  // The middle of the message comes from the transport and may vary, so only the fixed start and
  // the url and method at the end are compared.
  const std::string tail = " (url: " + url + ", method: Post)";
  EXPECT_EQ(t.substr(t.size() - tail.size()), tail) << t;
}

TEST_F(HttpRequestTest, tls_failure_without_the_test_ca) {
  net::TransportOptions o = standin.options({host});
  o.ca_file = "/nonexistent-ca.pem";
  auto r = send_http_request(request("/echo"), o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text.rfind("Request failed: ", 0), 0u);
}

// The 302 goes back to the caller with its location untouched. The single log entry shows that
// /echo, which would have answered, was not requested.
TEST_F(HttpRequestTest, redirects_are_not_followed) {
  auto r = send(request("/redirect"));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->status, 302);
  EXPECT_EQ(r->headers.at("location"), "/echo");
  EXPECT_EQ(standin.requests().size(), 1u);
}

TEST_F(HttpRequestTest, huge_length_claim_fails_reading_the_body) {
  auto r = send(request("/huge-claim"));
  ASSERT_FALSE(r);
  // The prefix differs from "Request failed: " because the response had already begun, which tells
  // the caller that the request did reach the server.
  EXPECT_EQ(r.error().text.rfind("Read body failed: ", 0), 0u) << r.error().text;
}

#if defined(OVD_TEST_HOOKS)
TEST(NetTestHooks, resolve_entries) {
  // Entries are split at commas and trimmed, and empty ones are skipped. One with a port after the
  // name goes to resolve, and one with that field empty goes to connect_to. "allowed:9" expands to
  // one connect_to entry for each of the seven allowed hosts, so the count below is 1 + 7 = 8.
  auto o = net::parse_test_resolve(" a.example:1:127.0.0.1, b.example::127.0.0.1:5,,allowed:9", "/ca.pem");
  EXPECT_EQ(o.resolve, (std::vector<std::string>{"a.example:1:127.0.0.1"}));
  ASSERT_EQ(o.connect_to.size(), 8u);
  EXPECT_EQ(o.connect_to[0], "b.example::127.0.0.1:5");
  EXPECT_EQ(o.connect_to[1], net::allowed_hosts()[0] + "::127.0.0.1:9");
  EXPECT_EQ(o.ca_file, "/ca.pem");
  // Host names are compared without regard to case, and names from both lists count: a.example
  // comes from resolve, and the last allowed host from the expansion.
  EXPECT_TRUE(o.names_test_host("A.example"));
  EXPECT_TRUE(o.names_test_host(net::allowed_hosts()[6]));
  EXPECT_FALSE(o.names_test_host("c.example"));
}
#endif

}  // namespace
}  // namespace ovd::commands
