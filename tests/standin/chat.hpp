// The compression proxy and the providers: OpenAI-compatible chat
// completions (streamed and not) on the proxy and every provider host,
// Anthropic's messages API on its host, and the proxy's X-Orva-* usage
// headers.
#pragma once

#include <string>
#include <vector>

#include "routes.hpp"

namespace ovd::standin {

// The proxy's usage record of one answer: every X-Orva-* header the page
// reads, in ASCII, plus "X-Orva-Server-Note" whose value is not ASCII (the
// host must drop it). "X-Orva-QRN-Source" names the model.
void add_orva_headers(httplib::Response& res, std::uint64_t number, const std::string& model);

// The text of a message's content: a text, or the text parts of a list.
std::string content_text(const Json& content);

// The words of every message's text, the stand-in's token count of a prompt.
int prompt_words(const Json& body);

std::vector<Route> chat_routes();

}  // namespace ovd::standin
