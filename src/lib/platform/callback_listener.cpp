// The platform-neutral half of the sign-in listener: reading a request head
// and judging it.
#include "lib/platform/callback_listener.hpp"

#include "base/form_query.hpp"
#include "base/secret.hpp"

namespace ovd::platform {

// Completeness is judged on the whole head, but only its first line is parsed. The listener passes
// the growing head again after each read and gets nullopt until the blank line is there; bare line
// feeds count too. "GET /callback?x=1 HTTP/1.1" gives the method GET and the target /callback?x=1.
std::optional<RequestLine> callback_request_line(std::string_view head) {
  std::size_t end = head.find("\r\n\r\n");
  if (end == std::string_view::npos) end = head.find("\n\n");
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = head.substr(0, head.find('\n'));
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return RequestLine{};
  const std::size_t second = line.find(' ', first + 1);
  // The target needs a space on both sides and at least one character, so a line without a
  // version, or with two spaces after the method, comes out malformed.
  if (second == std::string_view::npos || second == first + 1) return RequestLine{};
  return RequestLine{std::string(line.substr(0, first)), std::string(line.substr(first + 1, second - first - 1))};
}

CallbackVerdict judge_callback_request(const RequestLine& line, const std::optional<std::string>& expected_state) {
  const std::string_view target = line.target;
  if (target.empty()) return CallbackVerdict::kBadRequest;  // a malformed request line
  const bool names_callback = target.starts_with("/callback");
  if (!expected_state) return names_callback ? CallbackVerdict::kCallback : CallbackVerdict::kNotFound;
  // A browser asks for its icon and the like: that is no attempt at the callback.
  if (target.front() == '/' && !names_callback) return CallbackVerdict::kNotFound;
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  // /callbackX and absolute-form targets get past the prefix test above and are turned down by
  // this exact comparison.
  if (line.method != "GET" || path != "/callback") return CallbackVerdict::kBadRequest;
  const auto state = form_query_value(query, "state");
  // The state is checked before `error` is read, so a request with the wrong state cannot end the
  // wait by reporting a failure.
  if (!state || !equal_in_constant_time(*state, *expected_state)) return CallbackVerdict::kBadRequest;
  const auto error = form_query_value(query, "error");
  return error && !error->empty() ? CallbackVerdict::kFailedCallback : CallbackVerdict::kCallback;
}

}  // namespace ovd::platform
