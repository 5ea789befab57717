/*
 * Turns a failed system call, or a failure the host words itself, into an Error that owns its
 * whole text.
 */
#include "base/result.hpp"

#include <cstring>

namespace ovd {

Error os_error(std::string_view operation, std::string_view path, int errno_value) {
  std::string text;
  text.reserve(operation.size() + path.size() + 64);
  // The system's description alone: no error number reaches the page.
  text.append(operation).append(path).append(": ").append(std::strerror(errno_value));
  return Error{std::move(text)};
}

// A later strerror call may overwrite its buffer; the std::string in Error copies the description
// at once.
Error errno_error(int errno_value) { return Error{std::strerror(errno_value)}; }

Error os_error(std::string_view operation, std::string_view path, std::string_view description) {
  std::string text;
  text.reserve(operation.size() + path.size() + 2 + description.size());
  text.append(operation).append(path).append(": ").append(description);
  return Error{std::move(text)};
}

}  // namespace ovd
