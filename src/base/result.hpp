// The one error type of the host: a value or one human-readable error text.
//
// GCC 12 has no std::expected in C++20, so this is our own small form. The
// text is exactly what the page's call rejects with; no error codes cross to
// the page.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace ovd {

struct Error {
  std::string text;
};

// Builds the usual failure text of an operating-system call:
// operation + path + ": " + the system's description of errno_value.
Error os_error(std::string_view operation, std::string_view path, int errno_value);
// The system's description of errno_value alone, for a layer whose caller
// words the operation and the path: os_error(operation, path, error.text).
Error errno_error(int errno_value);
// The same shape with a description of the host's own, for failures that no
// errno describes (a file that is not valid UTF-8, not a regular file).
Error os_error(std::string_view operation, std::string_view path, std::string_view description);

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(state_); }
  Error take_error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }
  Error take_error() && { return std::move(error_); }

 private:
  Error error_;
  bool failed_ = false;
};

inline Error fail(std::string text) { return Error{std::move(text)}; }

}  // namespace ovd
