// The application's own origin: its documents are served under a custom
// scheme of the application's choosing, as <scheme>://localhost/…. Only
// documents of this origin may call the host, navigate the web views or get
// permissions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ovd::webhost {

class AppOrigin {
 public:
  // scheme: lower-case letters, digits, "+", "-" or ".", starting with a
  // letter (the application's, e.g. "ovd").
  explicit AppOrigin(std::string scheme) : scheme_(std::move(scheme)), origin_(scheme_ + "://localhost") {}

  const std::string& scheme() const { return scheme_; }
  // "<scheme>://localhost"
  const std::string& origin() const { return origin_; }

  // Pure. True when uri is exactly the origin followed by nothing or a path,
  // query or fragment: "<scheme>://localhost.evil/" and
  // "<scheme>://localhost:1/" are other origins.
  bool contains(std::string_view uri) const {
    if (uri.substr(0, origin_.size()) != origin_) return false;
    if (uri.size() == origin_.size()) return true;
    const char next = uri[origin_.size()];
    return next == '/' || next == '?' || next == '#';
  }

  // Pure. The address an app-relative url stands for ("index.html" ->
  // "<origin>/index.html", "/quickchat" -> "<origin>/quickchat"); nullopt
  // when url is empty or has a scheme ("https:", "javascript:", "file:") or
  // an authority ("//host"), which would leave the origin.
  std::optional<std::string> app_url(std::string_view url) const {
    if (url.empty()) return std::nullopt;
    if (url.substr(0, 2) == "//" || url.substr(0, 2) == "\\\\") return std::nullopt;
    const auto colon = url.find(':');
    const auto path_start = url.find_first_of("/?#");
    if (colon != std::string_view::npos && (path_start == std::string_view::npos || colon < path_start))
      return std::nullopt;
    std::string out = origin_;
    if (url.front() != '/') out += '/';
    out += url;
    return out;
  }

 private:
  std::string scheme_;
  std::string origin_;
};

}  // namespace ovd::webhost
