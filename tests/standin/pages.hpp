// Public web pages for the knowledge base's fetches, served under the public
// test name "public.example" (the host's fetch reaches it only when the
// name is routed to the stand-in):
//
//   GET /article          HTML with a head, styles, scripts (one in capitals
//                         across lines) and the entity references
//   GET /plain            text/plain with line breaks and a tab
//   GET /image.png        image/png
//   GET /no-content-type  a body and no Content-Type header at all (written
//                         raw: cpp-httplib always adds one)
//   GET /long             60,000 characters of text/plain
//   GET /surrogate        text/plain whose unit 50,000 is the high half of a
//                         surrogate pair (U+1F600 at units 50,000 and 50,001)
//   GET /blank            HTML with nothing readable
//   GET /missing          404 with an HTML body
//   GET /to-loopback      302 to https://127.0.0.1:<port>/article
//
// A script queued for one of these endpoints answers before its page.
#pragma once

#include <string>
#include <vector>

#include "routes.hpp"

namespace ovd::standin {

// The pages' bodies, for tests that compare what was stored with what was served.
inline constexpr const char* kArticleHtml =
    "<!doctype html>\n<html><head><title>Reference &amp; notes</title>\n"
    "<style>\nbody { color: #333 }\np > b { font-weight: 700 }\n</style>\n"
    "<SCRIPT type=\"text/javascript\">\nvar s = \"<p>never shown</p>\";\n</SCRIPT>\n"
    "</head><body><h1>Knowledge&nbsp;article</h1>\n"
    "<p>Fish &amp; chips &lt;3 &gt; all.</p>\n<p>Escaped: &amp;lt;tag&amp;gt;</p>\n"
    "<script>track(\"visit\")</script></body></html>\n";
inline constexpr const char* kPlainText = "line one\nline two\r\n\tline three\n";
inline constexpr const char* kUntypedText = "Plain words served without a type.";

std::vector<Route> public_page_routes();

}  // namespace ovd::standin
