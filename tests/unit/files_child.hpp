// Runs file commands through the command table in a forked child that first
// changes who or where it is (chroot, an unprivileged user), and collects one
// answer per call: "ok " + JSON or "err " + the error text. The child runs
// each on its own thread: the parent's workers do not exist in it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "command_answer.hpp"
#include "no_app.hpp"

namespace ovd::testing {

struct ChildCall {
  const char* cmd;
  const char* args;  // JSON text
};

// enter runs in the child before the calls; when it returns false the child
// ends and the answer list is empty (the caller skips the test).
inline std::vector<std::string> run_in_child(const std::vector<ChildCall>& calls, const std::function<bool()>& enter) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (!enter()) ::_exit(3);
    NoApp app;
    for (const auto& c : calls) {
      const auto answer = run_inline(c.cmd, nlohmann::json::parse(c.args), app);
      std::string line = (answer.ok ? "ok " : "err ") + answer.text;
      for (char& ch : line) {
        if (ch == '\n') ch = ' ';
      }
      line += '\n';
      if (::write(fds[1], line.data(), line.size()) < 0) ::_exit(4);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string all;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(all.substr(start, nl - start));
  }
  return lines;
}

}  // namespace ovd::testing
