#include "lib/files/file_io.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "lib/text.hpp"

namespace ovd::files {

Error io_error(std::string_view operation, std::string_view path, const IoStatus& status) {
  if (!status.own.empty()) return os_error(operation, path, status.own);
  return os_error(operation, path, status.code);
}

IoStatus open_regular_for_read(int dir_fd, const char* name, platform::UniqueFd& fd, struct stat& st) {
  fd.reset(::openat(dir_fd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return {errno, {}};
  if (::fstat(fd.get(), &st) != 0) return {errno, {}};
  if (S_ISDIR(st.st_mode)) return {EISDIR, {}};
  if (!S_ISREG(st.st_mode)) return {0, kNotRegularFile};
  return {};
}

IoStatus read_bounded(int fd, std::uint64_t bound, std::string& out) {
  out.clear();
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
      if (n < 0) {
        out.clear();
        return {errno, {}};
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    if (got < first) return {};  // the end came before the size said
  }
  char buf[64 * 1024];
  while (out.size() < want) {
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, want - out.size()));
    const ssize_t n = ::read(fd, buf, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {errno, {}};
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  if (out.size() > bound) return {EFBIG, {}};
  return {};
}

IoStatus read_regular_file(const std::string& path, std::uint64_t bound, std::string& out) {
  platform::UniqueFd fd;
  struct stat st {};
  if (auto s = open_regular_for_read(AT_FDCWD, path.c_str(), fd, st); !s.ok()) return s;
  return read_bounded(fd.get(), bound, out);
}

IoStatus read_regular_text(const std::string& path, std::uint64_t bound, std::string& out) {
  if (auto s = read_regular_file(path, bound, out); !s.ok()) return s;
  if (!text::is_valid_utf8(out)) return {0, kInvalidUtf8};
  return {};
}

IoStatus open_regular_for_write(const std::string& path, int flags, platform::UniqueFd& fd) {
  fd.reset(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666));
  if (!fd) return {errno, {}};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return {errno, {}};
  if (!S_ISREG(st.st_mode)) return {0, kNotRegularFile};
  return {};
}

IoStatus write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errno, {}};
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

IoStatus write_regular_file(const std::string& path, std::string_view data) {
  platform::UniqueFd fd;
  if (auto s = open_regular_for_write(path, O_CREAT | O_TRUNC, fd); !s.ok()) return s;
  if (auto s = write_all(fd.get(), data); !s.ok()) return s;
  if (::close(fd.release()) != 0) return {errno, {}};
  return {};
}

IoStatus make_directories(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? IoStatus{} : IoStatus{EEXIST, {}};
  const std::string parent = parent_path(path);
  if (!parent.empty() && ::stat(parent.c_str(), &st) != 0) {
    if (auto s = make_directories(parent); !s.ok()) return s;
  }
  if (::mkdir(path.c_str(), 0777) == 0) return {};
  const int err = errno;
  // Created meanwhile, or a "." / ".." segment naming an existing folder.
  if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
  return {err, {}};
}

std::string parent_path(std::string_view path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const std::string_view trimmed = path.substr(0, end);
  if (trimmed == "/" || trimmed.empty()) return {};
  const auto slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::size_t cut = slash;
  while (cut > 0 && trimmed[cut - 1] == '/') --cut;
  if (cut == 0) return "/";
  return std::string(trimmed.substr(0, cut));
}

namespace {

// Empties the folder open as dir_fd (taking ownership of it), never
// following links.
IoStatus empty_folder(int dir_fd) {
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    const int err = errno;
    ::close(dir_fd);
    return {err, {}};
  }
  IoStatus status;
  while (true) {
    errno = 0;
    const dirent* e = ::readdir(dir);
    if (!e) {
      if (errno != 0) status = {errno, {}};
      break;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    bool is_dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        status = {errno, {}};
        break;
      }
      is_dir = S_ISDIR(st.st_mode);
    }
    if (is_dir) {
      const int child = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        status = {errno, {}};
        break;
      }
      if (status = empty_folder(child); !status.ok()) break;
      if (::unlinkat(::dirfd(dir), e->d_name, AT_REMOVEDIR) != 0) {
        status = {errno, {}};
        break;
      }
    } else if (::unlinkat(::dirfd(dir), e->d_name, 0) != 0) {
      status = {errno, {}};
      break;
    }
  }
  ::closedir(dir);
  return status;
}

}  // namespace

IoStatus remove_tree(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {errno, {}};
  if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0 ? IoStatus{} : IoStatus{errno, {}};
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {errno, {}};
  if (auto s = empty_folder(fd); !s.ok()) return s;
  return ::rmdir(path.c_str()) == 0 ? IoStatus{} : IoStatus{errno, {}};
}

std::string join_path(std::string_view path, std::string_view name) {
  std::string out(path);
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(name);
  return out;
}

}  // namespace ovd::files
