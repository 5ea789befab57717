// Running a short-lived helper program and capturing what it prints.
//
// argv only (no shell), standard input empty, standard output and error
// captured up to their bounds, the whole run bounded in time. Thread: any;
// the call blocks until the child has ended and been reaped.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace ovd::platform {

struct ChildLimits {
  std::chrono::milliseconds timeout{20000};
  std::size_t max_stdout = 64 * 1024 * 1024;
  std::size_t max_stderr = 1024 * 1024;
};

struct ChildOutput {
  int exit_code = 0;  // 128 + the signal number when a signal ended it
  std::string out;
  std::string err;
};

// Fails with a description only (the caller adds its prefix): the system's
// text when the program cannot be started ("No such file or directory"), or
// a sentence naming the time or output bound that was passed,
// after which the child has been killed.
Result<ChildOutput> run_child(const std::vector<std::string>& argv, const ChildLimits& limits);

}  // namespace ovd::platform
