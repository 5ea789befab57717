/*
 * Builds the route table of fixed pages answered under one public host name. Most handlers pass a
 * constant or generated body to one helper with its type and status; two go around it, one writing
 * its whole response as raw bytes, the other setting only a redirect. No handler reads or changes
 * the State it is given.
 */
#include "pages.hpp"

#include "codec.hpp"
#include "https_standin.hpp"

namespace ovd::standin {
namespace {

constexpr const char* kRole = "public.example";

// A 1 x 1 grey PNG.
constexpr const char* kPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNoAAAAggCBd81ytgAAAABJRU5ErkJggg==";

// Each round adds ten characters, so the loop already stops at exactly 60,000; the resize matters
// only if the repeated piece changes length.
std::string long_text() {
  std::string out;
  while (out.size() < 60'000) out += "0123456789";
  out.resize(60'000);
  return out;
}

// In all 49,999 + 2 + 100 = 50,101 UTF-16 units, so a cut after unit 50,000 would split the pair.
std::string surrogate_text() {
  // Units 1 to 49,999 are "a"; U+1F600 (four UTF-8 bytes) is units 50,000 and 50,001.
  return std::string(49'999, 'a') + "\xF0\x9F\x98\x80" + std::string(100, 'b');
}

void page(Exchange& x, const std::string& body, const std::string& type, int status = 200) { x.text(status, body, type); }

}  // namespace

std::vector<Route> public_page_routes() {
  // The lambdas capture these strings by copy, because the routes are called after this function
  // has returned.
  const std::string html = "text/html; charset=utf-8", plain = "text/plain; charset=utf-8";
  return {
      {"GET", kRole, "/article", [html](Exchange& x, State&) { page(x, kArticleHtml, html); }},
      {"GET", kRole, "/plain", [plain](Exchange& x, State&) { page(x, kPlainText, plain); }},
      {"GET", kRole, "/image.png",
       [](Exchange& x, State&) { page(x, from_base64(kPngBase64).value_or(""), "image/png"); }},
      {"GET", kRole, "/no-content-type",
       [](Exchange& x, State&) {
         const std::string body = kUntypedText;
         const std::string raw = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body;
         if (!x.https.send_raw(x.req, raw)) x.text(500, "the raw answer could not be written");
       }},
      {"GET", kRole, "/long", [plain](Exchange& x, State&) { page(x, long_text(), plain); }},
      {"GET", kRole, "/surrogate", [plain](Exchange& x, State&) { page(x, surrogate_text(), plain); }},
      {"GET", kRole, "/blank",
       [html](Exchange& x, State&) { page(x, "<html><body><script>init()</script>\n<div> </div></body></html>", html); }},
      {"GET", kRole, "/missing",
       [html](Exchange& x, State&) { page(x, "<html><body><h1>Page not found</h1></body></html>", html, 404); }},
      {"GET", kRole, "/to-loopback",
       [](Exchange& x, State&) {
         x.res.status = 302;
         x.res.set_header("Location", "https://127.0.0.1:" + std::to_string(x.https.port()) + "/article");
       }},
  };
}

}  // namespace ovd::standin
