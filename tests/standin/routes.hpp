// What the stand-in's parts share: host roles, endpoint keys, and the
// request record and route table of default handlers.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <compare>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ovd::testing {
class HttpsStandin;
}

namespace ovd::standin {

using Json = nlohmann::json;

struct State;

// Host roles: "account" (the site host and "www." + it), "proxy", "openai",
// "anthropic", "mistral", "google", a public test name itself
// ("public.example", ...), or "" for any other host. The port and a
// trailing dot are ignored; case too.
std::string host_role(std::string_view host_header);

// "/a/b?x=1" -> {"/a/b", "x=1"}; neither part is decoded.
struct Target {
  std::string path;
  std::string query;
};
Target split_target(std::string_view target);

// "METHOD role /path": the unit that scripts queue answers for. The role "*"
// in a script's key stands for every role.
struct EndpointKey {
  std::string method;  // upper case
  std::string role;
  std::string path;
  std::string text() const { return method + " " + role + " " + path; }
  // Throws std::invalid_argument naming what is wrong.
  static EndpointKey parse(std::string_view text);
  auto operator<=>(const EndpointKey&) const = default;
};

// One request as a default handler sees it.
struct Exchange {
  const httplib::Request& req;
  httplib::Response& res;
  std::string role;
  Target target;
  std::vector<std::string> params;  // the pattern's {…} segments, percent-decoded
  std::uint64_t number;             // 1, 2, … over the stand-in's life
  const testing::HttpsStandin& https;
  std::function<bool()> give_up;  // true once a reset or stop ends held answers

  void json(int status, const Json& body) const;
  void text(int status, const std::string& body, const std::string& content_type = "text/plain; charset=utf-8") const;
  // The request body as JSON; discarded (is_discarded()) when it is none.
  Json body_json() const;
};

// True when the request's If-None-Match names the tag (weak or strong) or "*".
bool if_none_match(const httplib::Request& req, const std::string& etag);

// A default handler: method, role, path pattern (segments "{name}" match
// one segment), handler. Handlers run under the stand-in's lock, so they
// must not block: a stream they set up plays after they return.
struct Route {
  std::string method;
  std::string role;
  std::string pattern;
  std::function<void(Exchange&, State&)> handler;
};

}  // namespace ovd::standin
