// fetch_public_url's body against the loopback stand-in: the guard on the
// address, on every redirect and on every resolved address; limits; decoding.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "https_standin.hpp"
#include "lib/build_config.hpp"
#include "lib/commands/public_fetch.hpp"
#include "lib/platform/unique_fd.hpp"

namespace ovd::commands {
namespace {

using namespace std::chrono_literals;
using testing::HttpsStandin;

// Runs fetch_public_page against a loopback HTTPS server and checks which addresses it refuses,
// how it follows redirects and where it stops on size or time. SetUp registers the routes and then
// starts the server; the tests ask for paths on it through made-up names such as public.example.
// Many tests check twice: once the returned result or error text, and once the server's own
// request log, so that a refusal is also shown by the absence of a request. RecordingPort does the
// same one layer down, by counting TCP connections.
class PublicFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in's loopback peer is accepted only through the test hooks.
    if (!build::kTestHooks) GTEST_SKIP() << "needs the test hooks";
    auto& s = standin.server();
    s.Get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Dup", "one");
      res.set_header("X-Dup", "two");
      // These two bytes are a no-break space in UTF-8, a header value outside ASCII.
      // returns_the_page_decoded_as_utf8 expects the whole header to be missing from the result.
      res.set_header("X-Odd", "\xC2\xA0");
      // In ISO-8859-1 the byte E9 is a letter, but in UTF-8 it opens a three-byte sequence. The
      // space after it cannot continue that sequence, so decoding as UTF-8 gives one replacement
      // character.
      res.set_content("caf\xE9 <b>x</b>", "text/html; charset=ISO-8859-1");
    });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nope", "text/plain");
    });
    s.Get("/to-private",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("https://10.0.0.5/secret", 302); });
    // The port is read when a request arrives, not when the route is registered, because start()
    // comes after all the routes.
    s.Get("/to-localhost", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("https://localhost:" + std::to_string(standin.port()) + "/page", 301);
    });
    s.Get("/to-other", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(standin.url("other.example", "/page"), 307);
    });
    // The port is taken from the path, so a test can aim the redirect at a port it has chosen
    // itself.
    s.Get(R"(/to-rebind/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect("https://rebind.example:" + std::string(req.matches[1]) + "/secret", 302);
    });
    // The number is how many redirects are left: /chain/2 leads to /chain/1, then /chain/0, which
    // answers "end". The Location is a bare path, so the client has to resolve it against the
    // current address.
    s.Get(R"(/chain/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      int n = std::stoi(req.matches[1]);
      if (n == 0) res.set_content("end", "text/plain");
      else res.set_redirect("/chain/" + std::to_string(n - 1), 302);
    });
    s.Get(R"(/size/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'a'), "text/plain");
    });
    s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      std::vector<testing::Piece> pieces;
      // A hundred pieces with 100 ms each make a body of about ten seconds, far beyond the 1500 ms
      // that time_budget_covers_the_body allows.
      for (int i = 0; i < 100; ++i) pieces.push_back({"x", 100ms});
      testing::serve_pieces(standin, res, std::move(pieces), "text/plain");
    });
    s.Get("/huge-claim", [](const httplib::Request&, httplib::Response& res) {
      // Announces 2 GiB, one more than a signed 32-bit integer can hold, but delivers five bytes.
      // Returning false makes the server give up the response, so the connection ends short of the
      // claim.
      res.set_content_provider(std::size_t{2147483648}, "text/plain",
                               [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 sink.write("abcde", 5);
                                 return false;
                               });
    });
    standin.start();
  }

  Result<HttpResult> fetch(const std::string& url, std::chrono::milliseconds limit = kPublicFetchTimeLimit) {
    // localhost is among the hosts handed to the options, so its refusal in the tests cannot be
    // blamed on a host missing from that list.
    return fetch_public_page(url, standin.options({"public.example", "other.example", "localhost"}), limit);
  }
  std::string url(const std::string& path) { return standin.url("public.example", path); }

  HttpsStandin standin;
};

TEST_F(PublicFetchTest, returns_the_page_decoded_as_utf8) {
  auto r = fetch(url("/page"));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "caf\xEF\xBF\xBD <b>x</b>");  // the declared charset is ignored
  // Header names come back in lower case, and of two headers with the same name the later value
  // wins.
  EXPECT_EQ(r->headers.at("x-dup"), "two");
  EXPECT_EQ(r->headers.count("x-odd"), 0u);
  auto log = standin.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_FALSE(log[0].has_header("Accept"));
  EXPECT_FALSE(log[0].has_header("Cookie"));
}

// A Result holds an error only when the exchange itself fails or is refused; an HTTP error status
// arrives as a value with its body.
TEST_F(PublicFetchTest, error_status_is_a_result) {
  auto r = fetch(url("/missing"));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "nope");
}

TEST_F(PublicFetchTest, refused_addresses_send_nothing) {
  const std::string port = std::to_string(standin.port());
  const std::string cases[] = {
      "http://public.example:" + port + "/page",
      "https://127.0.0.1:" + port + "/page",
      "https://localhost:" + port + "/page",
      "https://LOCALHOST/",
      "https://app.localhost:" + port + "/page",
      "https://public.example.:" + port + "/page",
      "https://localhost.:" + port + "/page",
      "https://[::1]:" + port + "/",
      "https://printer.local/",
      "",
      "not a url",
  };
  for (const auto& u : cases) {
    auto r = fetch(u);
    ASSERT_FALSE(r) << u;
    EXPECT_EQ(r.error().text, kPublicUrlRefusal) << u;
  }
  EXPECT_TRUE(standin.requests().empty());
}

TEST_F(PublicFetchTest, redirects_are_guarded_and_followed) {
  for (const char* path : {"/to-private", "/to-localhost"}) {
    auto r = fetch(url(path));
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().text, kPublicUrlRefusal) << path;
  }
  auto ok = fetch(url("/to-other"));
  ASSERT_TRUE(ok) << ok.error().text;
  EXPECT_EQ(ok->status, 200);
  auto log = standin.requests();
  // One request each for /to-private and /to-localhost, then /to-other and the /page it leads to,
  // which makes four and puts the followed redirect at index 3.
  ASSERT_EQ(log.size(), 4u);  // never a request to a refused target
  EXPECT_EQ(log[3].header("Host"), "other.example:" + std::to_string(standin.port()));
}

// /chain/10 costs ten redirects and eleven requests. One redirect more fails as a request error,
// not with the guard's refusal text.
TEST_F(PublicFetchTest, ten_redirects_pass_an_eleventh_fails) {
  auto ten = fetch(url("/chain/10"));
  ASSERT_TRUE(ten) << ten.error().text;
  EXPECT_EQ(ten->body, "end");
  auto eleven = fetch(url("/chain/11"));
  ASSERT_FALSE(eleven);
  EXPECT_EQ(eleven.error().text.rfind("Request failed: ", 0), 0u) << eleven.error().text;
}

TEST_F(PublicFetchTest, connected_peer_must_be_public) {
  // The name resolves to loopback and nothing marks it as a stand-in.
  net::TransportOptions o = standin.options({"public.example"});
  o.trusted_test_hosts.clear();
  // Calls fetch_public_page directly, because the fixture's fetch() would build fresh options with
  // the trusted hosts filled in again.
  auto r = fetch_public_page(url("/page"), o);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, kPublicUrlRefusal);
  EXPECT_TRUE(standin.requests().empty());
}

// A plain TCP port on loopback that records every connection made to it:
// the kernel completes a connection to a listening socket whether or not
// anyone accepts it, so each one waits in the queue to be counted.
class RecordingPort {
 public:
  // The port stays 0 in the bind, so the kernel picks a free one and getsockname reads it back.
  // The socket must be non-blocking, or connections() would hang in accept once the queue is
  // empty.
  RecordingPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(::bind(fd_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd_.get(), 16), 0);
    ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  int port() const { return port_; }
  // Drains the queue, closing each connection as it is counted. The total is kept in seen_, so a
  // later call still includes the earlier ones.
  int connections() {
    while (platform::UniqueFd(::accept(fd_.get(), nullptr, nullptr))) ++seen_;
    return seen_;
  }

 private:
  platform::UniqueFd fd_;
  int port_ = 0;
  int seen_ = 0;
};

// A public-looking name that resolves to loopback (the resolver hook stands
// in for the name server), first or after a redirect: the address is
// refused before a connection is opened, and the text is the guard's,
// whether something listens on the port or not.
TEST_F(PublicFetchTest, resolved_private_addresses_see_no_connection_on_any_hop) {
  RecordingPort open;
  // With no listener here, an attempted connection would end in a connection error. Getting the
  // guard's text instead shows that the address was judged first.
  const int closed = testing::unused_loopback_port();
  net::TransportOptions o = standin.options({"public.example"});
  // An entry has the form host:port:address and covers one port, so each of the two ports needs
  // its own.
  for (int port : {open.port(), closed}) o.resolve.push_back("rebind.example:" + std::to_string(port) + ":127.0.0.1");
  for (int port : {open.port(), closed}) {
    SCOPED_TRACE(port);
    for (const std::string& start :
         {"https://rebind.example:" + std::to_string(port) + "/secret", url("/to-rebind/" + std::to_string(port))}) {
      auto r = fetch_public_page(start, o);
      ASSERT_FALSE(r) << start;
      EXPECT_EQ(r.error().text, kPublicUrlRefusal) << start;
    }
  }
  EXPECT_EQ(open.connections(), 0);
  EXPECT_EQ(standin.requests().size(), 2u);  // the two redirects, nothing else
}

TEST_F(PublicFetchTest, body_limit_is_inclusive) {
  auto exact = fetch(url("/size/10485760"));
  ASSERT_TRUE(exact) << exact.error().text;
  EXPECT_EQ(exact->body.size(), 10485760u);
  auto over = fetch(url("/size/10485761"));
  ASSERT_FALSE(over);
  const std::string& t = over.error().text;
  ASSERT_EQ(t.rfind("Response too large (", 0), 0u) << t;
  // The prefix is 20 characters long, so the number starts at index 20 and stoull stops at the
  // space after it. Only a lower bound is checked, as the count depends on how much had arrived
  // when reading stopped.
  EXPECT_GT(std::stoull(t.substr(20)), 10485760u);
  EXPECT_EQ(t.substr(t.find(" bytes")), " bytes, limit 10485760)");
}

TEST_F(PublicFetchTest, time_budget_covers_the_body) {
  auto r = fetch(url("/trickle"), 1500ms);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text.rfind("Read body failed: ", 0), 0u) << r.error().text;
}

// The claim is far above the 10 MiB limit, yet the error is about reading: a declared length alone
// does not bring the "too large" answer.
TEST_F(PublicFetchTest, huge_length_claim_fails_reading_the_body) {
  auto r = fetch(url("/huge-claim"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text.rfind("Read body failed: ", 0), 0u) << r.error().text;
}

}  // namespace
}  // namespace ovd::commands
