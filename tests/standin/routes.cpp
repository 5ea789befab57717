#include "routes.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "https_standin.hpp"
#include "lib/net/guards.hpp"
#include "lib/build_config.hpp"

namespace ovd::standin {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string host_role(std::string_view host_header) {
  std::string host = lower(host_header);
  // A host with a bracket is left whole, since the colons of an IPv6 address such as "[::1]" are
  // not port separators.
  if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos)
    host.erase(colon);
  // Done after the port is cut off, because in "name.:443" the dot is last only then.
  if (!host.empty() && host.back() == '.') host.pop_back();
  // The configured names are lower-cased too, so the comparison holds however the build spells
  // them.
  const std::string site = lower(build::kSiteHost);
  const std::pair<std::string, const char*> roles[] = {
      {site, "account"},
      {"www." + site, "account"},
      {lower(build::kProxyHost), "proxy"},
      {lower(build::kOpenAiHost), "openai"},
      {lower(build::kAnthropicHost), "anthropic"},
      {lower(build::kMistralHost), "mistral"},
      {lower(build::kGoogleHost), "google"},
  };
  for (const auto& [name, role] : roles)
    if (host == name) return role;
  const auto& publics = testing::kStandinPublicNames;
  if (std::find(publics.begin(), publics.end(), host) != publics.end()) return host;
  return "";
}

Target split_target(std::string_view target) {
  const auto q = target.find('?');
  if (q == std::string_view::npos) return {std::string(target), ""};
  return {std::string(target.substr(0, q)), std::string(target.substr(q + 1))};
}

EndpointKey EndpointKey::parse(std::string_view text) {
  const auto a = text.find(' ');
  // When there is no first space, a is npos and a + 1 would wrap round to 0, so the second search
  // is skipped.
  const auto b = a == std::string_view::npos ? a : text.find(' ', a + 1);
  // Exactly two spaces are accepted: "POST proxy /v1/x" passes, while a missing part or a space in
  // the path throws.
  if (b == std::string_view::npos || text.find(' ', b + 1) != std::string_view::npos)
    throw std::invalid_argument("an endpoint is \"METHOD role /path\", got \"" + std::string(text) + "\"");
  EndpointKey k{std::string(text.substr(0, a)), std::string(text.substr(a + 1, b - a - 1)),
                std::string(text.substr(b + 1))};
  // Keys compare byte by byte, so "post" and "POST" must become the same method here.
  for (char& c : k.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (k.method.empty() || k.role.empty() || k.path.empty() || k.path.front() != '/' ||
      k.path.find('?') != std::string::npos)
    throw std::invalid_argument("an endpoint is \"METHOD role /path\" (no query), got \"" + std::string(text) + "\"");
  return k;
}

void Exchange::json(int status, const Json& body) const {
  res.status = status;
  // Bytes that are not valid UTF-8 are replaced; by default dump() would throw on them.
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void Exchange::text(int status, const std::string& body, const std::string& content_type) const {
  res.status = status;
  res.set_content(body, content_type);
}

// With exceptions turned off, a body that is not JSON gives a discarded value, which the caller
// has to test for.
Json Exchange::body_json() const { return Json::parse(req.body, nullptr, false); }

}  // namespace ovd::standin
