/*
 * Opens, reads, writes, creates, removes and renames files through descriptors instead of looking
 * the same path up twice. open_path is the common entry: resolved paths go to openat2 or, where
 * the kernel lacks it, to a walk folder by folder. Readers and writers check the opened descriptor
 * before they touch content, and the reads end in read_bounded. Removal and folder creation move
 * down one component at a time, each step relative to the folder already open. Nothing is shared
 * between calls, and errors come back as results built from errno or a fixed text.
 */
#include "lib/files/file_io.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lib/files/dir_stream.hpp"
#include "lib/text.hpp"

namespace ovd::files {
namespace {

using platform::UniqueFd;

// The components of a path, split on "/".
template <typename F>
void for_each_component(std::string_view path, F f) {
  // f gets each component and whether it ends the string, and stops the walk by returning false.
  // "/a//b" gives ("a", false) and then ("b", true); "/" gives no call at all.
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    if (i > start && !f(path.substr(start, i - start), i >= path.size())) return;
  }
}

// The component walk that openat2 does in one call, for kernels without it:
// every folder opened without following a link, the last component with
// O_NOFOLLOW. Only absolute paths (resolved paths are).
Result<UniqueFd> open_without_links_by_walk(const std::string& path, int flags, mode_t mode) {
  if (path.empty() || path[0] != '/') return errno_error(EINVAL);
  // O_PATH asks for no read permission on the folder, so the walk can pass through folders that
  // may be searched but not listed.
  UniqueFd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return errno_error(errno);
  UniqueFd last;
  int failure = 0;
  bool any = false;
  for_each_component(path, [&](std::string_view name, bool final) {
    any = true;
    const std::string n(name);
    if (final) {
      last.reset(::openat(dir.get(), n.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
      if (!last) failure = errno;
      return false;
    }
    UniqueFd next(::openat(dir.get(), n.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) {
      // A link where a folder should be reads as the loop it would be.
      struct stat st {};
      // With O_DIRECTORY and O_NOFOLLOW a link fails with ENOTDIR just as a plain file does, so
      // the entry itself is examined to tell the two apart.
      failure = ::fstatat(dir.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? ELOOP : errno;
      return false;
    }
    dir = std::move(next);
    return true;
  });
  // The path was "/" alone: there is no last component, so the root is opened through its own ".".
  if (!any) last.reset(::openat(dir.get(), ".", flags | O_CLOEXEC, mode));
  if (failure) return errno_error(failure == ENOTDIR && (flags & O_NOFOLLOW) ? ELOOP : failure);
  if (!last) return errno_error(errno);
  return last;
}

Result<UniqueFd> open_without_links(const std::string& path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  // openat2 rejects a mode other than 0 with EINVAL when nothing is to be created, unlike open,
  // which ignores it.
  how.mode = (flags & O_CREAT) ? mode : 0;
  // This covers every component of the path, where O_NOFOLLOW would cover only the last.
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    if (errno == EINTR || errno == EAGAIN) continue;
    // The kernel does not know the call. This is not remembered, so each open tries openat2 first.
    if (errno == ENOSYS) return open_without_links_by_walk(path, flags, mode);
    return errno_error(errno);
  }
}

Result<void> require_regular(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return errno_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return fail(std::string(kNotRegularFile));
  return {};
}

Result<OpenFile> checked_for_read(UniqueFd fd) {
  // The metadata is taken from the open descriptor, so it describes the very file that will be
  // read even if the path is given to another file meanwhile.
  OpenFile file{std::move(fd), {}};
  if (::fstat(file.fd.get(), &file.st) != 0) return errno_error(errno);
  if (auto ok = require_regular(file.st); !ok) return std::move(ok).take_error();
  return file;
}

// Empties the folder open as dir (never following links), asking refuses
// before it descends.
Result<void> empty_folder(DirStream& dir, const std::string& on_disk,
                          const std::function<bool(const std::string&)>& refuses) {
  while (const dirent* e = dir.next()) {
    // A link has a type of its own and so counts as no folder: it is unlinked below, and its
    // target is not touched.
    bool is_dir = e->d_type == DT_DIR;
    // Some file systems leave the type out of the listing; then the entry is asked, again without
    // following a link.
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(dir.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_error(errno);
      is_dir = S_ISDIR(st.st_mode);
    }
    if (!is_dir) {
      if (::unlinkat(dir.fd(), e->d_name, 0) != 0) return errno_error(errno);
      continue;
    }
    // This path is only for refuses and the recursion. The removals use the open folder and the
    // entry's name.
    const std::string child_path = join_path(on_disk, e->d_name);
    if (refuses && refuses(child_path)) return errno_error(EPERM);
    // Should the folder have been replaced by a link since it was listed, this open fails and the
    // removal does not go through the link.
    DirStream child = open_child_folder(dir.fd(), e->d_name);
    if (!child.ok()) return errno_error(child.error());
    if (auto r = empty_folder(child, child_path, refuses); !r) return r;
    // Works only on an empty folder, so an entry that someone adds after the listing ended makes
    // this fail and is kept.
    if (::unlinkat(dir.fd(), e->d_name, AT_REMOVEDIR) != 0) return errno_error(errno);
  }
  // next() returns null for a read error too. Without this check a listing that broke off would
  // pass for a finished one.
  if (dir.error() != 0) return errno_error(dir.error());
  return {};
}

}  // namespace

Result<UniqueFd> open_path(const std::string& path, Links links, int flags, mode_t mode) {
  if (links == Links::kResolved) return open_without_links(path, flags, mode);
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC, mode));
  if (!fd) return errno_error(errno);
  return fd;
}

Result<struct stat> stat_path(const std::string& path, Links links) {
  // O_PATH does not open the file for access, so metadata can be had for a file the user may not
  // read, and a FIFO or device is not set in motion.
  auto fd = open_path(path, links, O_PATH);
  if (!fd) return std::move(fd).take_error();
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return errno_error(errno);
  return st;
}

Result<OpenFile> open_regular_for_read(const std::string& path, Links links) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the check can turn
  // it down. O_NOCTTY keeps a terminal from becoming the controlling one.
  auto fd = open_path(path, links, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!fd) return std::move(fd).take_error();
  return checked_for_read(std::move(*fd));
}

Result<OpenFile> open_regular_at(int dir_fd, const char* name) {
  UniqueFd fd(::openat(dir_fd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return errno_error(errno);
  return checked_for_read(std::move(fd));
}

Result<std::string> read_bounded(int fd, std::uint64_t bound) {
  std::string out;
  // The one extra byte is how too much content is noticed. With bound 10, a file of 25 bytes is
  // read up to min(26, 11) = 11 bytes, and 11 > 10 gives EFBIG; a file of 10 bytes stops at 10 and
  // is returned. bound must be below the largest 64-bit value, or the sum wraps to 0.
  const std::uint64_t want = bound + 1;
  // The reported size only sizes the first read (one byte more, so a file
  // that grew shows at once): /proc files report 0, and later reads go
  // through a small buffer until the end or the bound.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    const auto first = static_cast<std::size_t>(std::min(static_cast<std::uint64_t>(st.st_size) + 1, want));
    out.resize(first);
    std::size_t got = 0;
    while (got < first) {
      const ssize_t n = ::read(fd, out.data() + got, first - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno_error(errno);
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    if (got < first) return out;  // the end came before the size said
  }
  char buf[64 * 1024];
  while (out.size() < want) {
    // Capped by what is left up to want, so out never grows past bound + 1 bytes, however long the
    // source goes on.
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, want - out.size()));
    const ssize_t n = ::read(fd, buf, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_error(errno);
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  if (out.size() > bound) return errno_error(EFBIG);
  return out;
}

Result<std::string> read_regular_file(const std::string& path, Links links, std::uint64_t bound) {
  auto file = open_regular_for_read(path, links);
  if (!file) return std::move(file).take_error();
  return read_bounded(file->fd.get(), bound);
}

Result<std::string> read_regular_text(const std::string& path, Links links, std::uint64_t bound) {
  auto data = read_regular_file(path, links, bound);
  // A failed read skips the test and keeps its own error.
  if (data && !text::is_valid_utf8(*data)) return fail(std::string(kInvalidUtf8));
  return data;
}

Result<UniqueFd> open_regular_for_write(const std::string& resolved, int flags) {
  // With O_NONBLOCK, opening a FIFO that nobody reads fails at once instead of waiting. The
  // process's umask narrows 0666 for a new file.
  auto fd = open_path(resolved, Links::kResolved, O_WRONLY | O_NONBLOCK | O_NOCTTY | flags, 0666);
  if (!fd) return fd;
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return errno_error(errno);
  // A folder does not get this far: opening one for writing already fails with EISDIR.
  if (!S_ISREG(st.st_mode)) return fail(std::string(kNotRegularFile));
  return fd;
}

Result<void> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno);
    }
    // write may take less than it was given. If 4 of 10 bytes are taken, the next round sends the
    // remaining 6.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> close_checked(UniqueFd& fd) {
  // Released first, so that the destructor does not close the number a second time. Linux frees
  // the descriptor even when close reports an error, so a retry could hit a file opened since by
  // another thread.
  if (::close(fd.release()) != 0) return errno_error(errno);
  return {};
}

Result<void> write_regular_file(const std::string& resolved, std::string_view data) {
  // The old content is gone as soon as this open succeeds; a write that fails later leaves the
  // file with only the bytes written so far.
  auto fd = open_regular_for_write(resolved, O_CREAT | O_TRUNC);
  if (!fd) return std::move(fd).take_error();
  if (auto r = write_all(fd->get(), data); !r) return r;
  return close_checked(*fd);
}

Result<void> make_directories(const std::string& resolved) {
  if (resolved.empty() || resolved[0] != '/') return errno_error(EINVAL);
  UniqueFd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return errno_error(errno);
  // Starts as success, which is also the answer for "/", where there is no component to visit.
  Result<void> result;
  for_each_component(resolved, [&](std::string_view component, bool final) {
    const std::string name(component);
    UniqueFd next(::openat(dir.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next && errno == ENOENT) {
      // Missing: made here. EEXIST means another process made it meanwhile.
      if (::mkdirat(dir.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        result = errno_error(errno);
        return false;
      }
      // Opened again after mkdirat, also when that said EEXIST: only this open shows whether the
      // thing now there is a folder. For "/a/b/c" with only /a present, b and c each come through
      // here.
      next.reset(::openat(dir.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!next) {
      // Something other than a folder in the way: EEXIST for the folder
      // itself, ENOTDIR below it; a link (put there after the guard) ELOOP.
      int err = errno;
      // With a plain file at /a, the path "/a" ends in EEXIST and "/a/b" in ENOTDIR. The first
      // errno is already saved, since fstatat may change it.
      struct stat st {};
      if (err == ENOTDIR && ::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        err = S_ISLNK(st.st_mode) ? ELOOP : final ? EEXIST : ENOTDIR;
      result = errno_error(err);
      return false;
    }
    dir = std::move(next);
    return true;
  });
  return result;
}

// Stops at the first failure or refusal, and what was removed before that stays removed.
Result<void> remove_entry(const EntryAt& entry, const std::function<bool(const std::string&)>& refuses) {
  auto folder = open_path(entry.folder, Links::kResolved, O_RDONLY | O_DIRECTORY);
  if (!folder) return std::move(folder).take_error();
  struct stat st {};
  if (::fstatat(folder->get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_error(errno);
  if (!S_ISDIR(st.st_mode)) {
    if (::unlinkat(folder->get(), entry.name.c_str(), 0) != 0) return errno_error(errno);
    return {};
  }
  const std::string on_disk = join_path(entry.folder, entry.name);
  // The folder named by the entry is asked about as well, before anything in it is touched;
  // empty_folder asks for those below it.
  if (refuses && refuses(on_disk)) return errno_error(EPERM);
  DirStream dir = open_child_folder(folder->get(), entry.name.c_str());
  if (!dir.ok()) return errno_error(dir.error());
  if (auto r = empty_folder(dir, on_disk, refuses); !r) return r;
  if (::unlinkat(folder->get(), entry.name.c_str(), AT_REMOVEDIR) != 0) return errno_error(errno);
  return {};
}

Result<void> rename_entry(const EntryAt& from, const EntryAt& to) {
  // O_PATH is enough, since renameat needs the folders only as starting points for the names.
  // Opening both first means that a bad target folder fails before anything moves.
  auto from_folder = open_path(from.folder, Links::kResolved, O_PATH | O_DIRECTORY);
  if (!from_folder) return std::move(from_folder).take_error();
  auto to_folder = open_path(to.folder, Links::kResolved, O_PATH | O_DIRECTORY);
  if (!to_folder) return std::move(to_folder).take_error();
  // renameat leaves both names in place when they already are the same file.
  if (::renameat(from_folder->get(), from.name.c_str(), to_folder->get(), to.name.c_str()) != 0)
    return errno_error(errno);
  return {};
}

std::string parent_path(std::string_view path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const std::string_view trimmed = path.substr(0, end);
  if (trimmed == "/" || trimmed.empty()) return {};
  const auto slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return {};
  // Runs of separators are dropped as one: "a//b/" is trimmed to "a//b", the last slash is at 2,
  // cut goes back to 1 and the result is "a". For "//a" cut reaches 0, which means the root.
  std::size_t cut = slash;
  while (cut > 0 && trimmed[cut - 1] == '/') --cut;
  if (cut == 0) return "/";
  return std::string(trimmed.substr(0, cut));
}

std::string join_path(std::string_view path, std::string_view name) {
  std::string out(path);
  // An empty path adds no separator, so the result is the bare name and not a path from the root.
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(name);
  return out;
}

}  // namespace ovd::files
