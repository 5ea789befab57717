/*
 * Starts a program with its output and error on two pipes, drains both together so that neither
 * can fill up and stall it, then collects its exit code. One deadline covers the draining and the
 * wait for the exit. Passing a bound or failing to poll leaves a failure text, and that text leads
 * to a single place where the child is killed and reaped.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "lib/platform/child_process.hpp"
#include "lib/platform/unique_fd.hpp"

extern char** environ;

namespace ovd::platform {
namespace {

// The system's description alone, as every host error text gives it.
std::string describe_errno(int e) { return std::strerror(e); }

struct Pipe {
  UniqueFd read, write;
};

// Both ends are close-on-exec, so a program started meanwhile by another thread does not inherit
// them and hold the pipe open. The copies that dup2 makes for the helper do not carry the flag.
Result<void> make_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(describe_errno(errno));
  p.read.reset(fds[0]);
  p.write.reset(fds[1]);
  return {};
}

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// A child ended by signal 9 reports 128 + 9 = 137, the way a shell does.
int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

int wait_exit_code(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return exit_code_of(status);
}

// The exit code once the child has ended, or nullopt at the deadline.
std::optional<int> wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  // WNOHANG keeps waitpid from blocking, so the deadline is looked at between tries. The child is
  // tried first, so one that has already ended yields its code even when the deadline has passed.
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return exit_code_of(status);
    if (done < 0 && errno != EINTR) return 1;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    ::usleep(5000);
  }
}

std::string timeout_text(const ChildLimits& limits) {
  return "the helper did not finish within " + std::to_string(limits.timeout.count()) + " ms";
}

}  // namespace

Result<ChildOutput> run_child(const std::vector<std::string>& argv, const ChildLimits& limits) {
  if (argv.empty()) return fail(describe_errno(EINVAL));
  Pipe out, err;
  if (auto r = make_pipe(out); !r) return std::move(r).take_error();
  if (auto r = make_pipe(err); !r) return std::move(r).take_error();

  // The actions run in the order they are added: the pipe ends must be copied onto 1 and 2 before
  // everything from 3 up is closed.
  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), 1);
  ::posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), 2);
  // Nothing else of ours leaks into the helper, whatever a library left open.
  ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);

  // The pointers borrow argv's strings, which outlive the spawn call, and the array must end in a
  // null pointer. The first argument is taken as a path; PATH is not searched.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (const int e = ::posix_spawn(&pid, args[0], actions.get(), nullptr, args.data(), environ); e != 0) {
    return fail(describe_errno(e));
  }
  // The parent must drop its write ends, or the reads below would never see the end of the
  // streams.
  out.write.reset();
  err.write.reset();

  ChildOutput result;
  const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
  bool out_open = true, err_open = true;
  std::string failure;
  char buf[65536];
  while (out_open || err_open) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // The time left is cut to whole milliseconds, so less than 1 ms already counts as passed.
    if (left <= 0) {
      failure = timeout_text(limits);
      break;
    }
    // poll skips an entry whose descriptor is -1, so a finished stream no longer wakes the loop.
    pollfd fds[2] = {{out_open ? out.read.get() : -1, POLLIN, 0}, {err_open ? err.read.get() : -1, POLLIN, 0}};
    const int n = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = describe_errno(errno);
      break;
    }
    struct Stream {
      pollfd& pfd;
      bool& open;
      std::string& data;
      std::size_t max;
    };
    for (Stream s : {Stream{fds[0], out_open, result.out, limits.max_stdout},
                     Stream{fds[1], err_open, result.err, limits.max_stderr}}) {
      if (!s.open || !(s.pfd.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = ::read(s.pfd.fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        s.open = false;
        continue;
      }
      // Exactly the bound passes: with a bound of 10 and 8 bytes held, 2 more are kept but 3 more
      // fail the run.
      if (s.data.size() + static_cast<std::size_t>(got) > s.max) {
        failure = "the helper's output exceeded " + std::to_string(s.max) + " bytes";
        break;
      }
      s.data.append(buf, static_cast<std::size_t>(got));
    }
    if (!failure.empty()) break;
  }
  // Both streams ended; the child may still linger (it closed them early).
  std::optional<int> code;
  if (failure.empty()) {
    code = wait_until(pid, deadline);
    if (!code) failure = timeout_text(limits);
  }
  if (!failure.empty()) {
    ::kill(pid, SIGKILL);
    // Reaping after the kill keeps the child from remaining as a zombie.
    wait_exit_code(pid);
    return fail(std::move(failure));
  }
  result.exit_code = *code;
  return result;
}

}  // namespace ovd::platform
