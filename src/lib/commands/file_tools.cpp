#include "lib/commands/file_tools.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "lib/files/file_io.hpp"
#include "lib/files/path_guard.hpp"
#include "lib/files/size_limits.hpp"
#include "lib/text.hpp"

namespace ovd::commands {
namespace {

using files::IoStatus;
using files::PathUse;

constexpr std::string_view kArrow = " \u2192 ";
constexpr std::string_view kSameFile = "source and destination are the same file";

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A destructive tool that names a folder is guarded as a folder.
PathUse destructive_use(const std::string& path) { return is_folder(path) ? PathUse::kFolder : PathUse::kEntry; }

// Copies the rest of in to out; the number of bytes copied.
IoStatus copy_contents(int in, int out, std::uint64_t& copied) {
  copied = 0;
  bool kernel_copy = true;
  std::string buf;
  while (true) {
    ssize_t n;
    if (kernel_copy) {
      n = ::sendfile(out, in, nullptr, 1 << 30);
      if (n < 0 && (errno == EINVAL || errno == ENOSYS) && copied == 0) {
        kernel_copy = false;
        continue;
      }
    } else {
      buf.resize(1 << 20);
      n = ::read(in, buf.data(), buf.size());
      if (n > 0) {
        if (auto s = files::write_all(out, std::string_view(buf.data(), static_cast<std::size_t>(n))); !s.ok()) {
          return s;
        }
      }
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errno, {}};
    }
    if (n == 0) return {};
    copied += static_cast<std::uint64_t>(n);
  }
}

IoStatus copy_file(const std::string& src, const std::string& dst, std::uint64_t& copied) {
  platform::UniqueFd in;
  struct stat src_st {};
  if (auto s = files::open_regular_for_read(AT_FDCWD, src.c_str(), in, src_st); !s.ok()) return s;
  // Opened without truncation first: dst may be src itself (the same path,
  // another spelling, a hard link or a link to it), which must stay intact.
  platform::UniqueFd out(::open(dst.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!out) return {errno, {}};
  struct stat dst_st {};
  if (::fstat(out.get(), &dst_st) != 0) return {errno, {}};
  if (dst_st.st_dev == src_st.st_dev && dst_st.st_ino == src_st.st_ino) return {0, kSameFile};
  if (!S_ISREG(dst_st.st_mode)) return {0, files::kNotRegularFile};
  if (::ftruncate(out.get(), 0) != 0) return {errno, {}};
  if (auto s = copy_contents(in.get(), out.get(), copied); !s.ok()) return s;
  // Like the platform's copy, the copy gets the source's permissions.
  if (::fchmod(out.get(), src_st.st_mode & 07777) != 0) return {errno, {}};
  if (::close(out.release()) != 0) return {errno, {}};
  return {};
}

// Non-overlapping occurrences of needle in text; an empty needle occurs at
// every character boundary.
std::uint64_t count_occurrences(std::string_view text, std::string_view needle, std::size_t& first) {
  first = text.find(needle);
  if (needle.empty()) return text::count_scalars(text) + 1;
  std::uint64_t n = 0;
  for (std::size_t at = first; at != std::string_view::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace

Result<std::string> fs_read_file(const PathArgs& a) {
  if (auto ok = files::guard_system_path(a.path, PathUse::kEntry); !ok) return std::move(ok).take_error();
  struct stat st {};
  if (::stat(a.path.c_str(), &st) != 0) return os_error("Cannot stat ", a.path, errno);
  if (auto ok = files::check_file_length(static_cast<std::uint64_t>(st.st_size), files::kReadLimit); !ok) {
    return std::move(ok).take_error();
  }
  std::string text;
  if (auto s = files::read_regular_text(a.path, files::kReadLimit, text); !s.ok()) {
    return files::io_error("Failed to read ", a.path, s);
  }
  return text;
}

Result<void> fs_write_file(const PathTextArgs& a) {
  if (auto ok = files::guard_system_path(a.path, destructive_use(a.path)); !ok) return std::move(ok).take_error();
  if (auto ok = files::check_content_length(a.contents.size()); !ok) return std::move(ok).take_error();
  const std::string parent = files::parent_path(a.path);
  struct stat st {};
  if (!parent.empty() && ::stat(parent.c_str(), &st) != 0) {
    if (auto s = files::make_directories(parent); !s.ok()) return files::io_error("Failed to create parent dir", "", s);
  }
  if (auto s = files::write_regular_file(a.path, a.contents); !s.ok()) {
    return files::io_error("Failed to write ", a.path, s);
  }
  return {};
}

Result<void> fs_append_file(const PathTextArgs& a) {
  if (auto ok = files::guard_system_path(a.path, destructive_use(a.path)); !ok) return std::move(ok).take_error();
  platform::UniqueFd fd;
  if (auto s = files::open_regular_for_write(a.path, O_CREAT | O_APPEND, fd); !s.ok()) {
    return files::io_error("Failed to open ", a.path, s);
  }
  if (auto s = files::write_all(fd.get(), a.contents); !s.ok()) return files::io_error("Failed to append", "", s);
  if (::close(fd.release()) != 0) return os_error("Failed to append", "", errno);
  return {};
}

Result<void> fs_edit_block(const EditBlockArgs& a) {
  if (auto ok = files::guard_system_path(a.path, destructive_use(a.path)); !ok) return std::move(ok).take_error();
  std::string text;
  if (auto s = files::read_regular_text(a.path, files::kWholeReadBound, text); !s.ok()) {
    return files::io_error("Failed to read ", a.path, s);
  }
  std::size_t at = 0;
  const std::uint64_t count = count_occurrences(text, a.old_text, at);
  if (count == 0) return fail("old_text not found in " + a.path);
  if (count > 1) {
    return fail("old_text occurs " + std::to_string(count) + " times in " + a.path + " \u2014 make it more specific");
  }
  text.replace(at, a.old_text.size(), a.new_text);
  if (auto s = files::write_regular_file(a.path, text); !s.ok()) return files::io_error("Failed to write ", a.path, s);
  return {};
}

Result<void> fs_delete_path(const PathArgs& a) {
  if (auto ok = files::guard_system_path(a.path, destructive_use(a.path)); !ok) return std::move(ok).take_error();
  struct stat st {};
  if (::stat(a.path.c_str(), &st) != 0) return os_error("Cannot stat ", a.path, errno);
  if (S_ISDIR(st.st_mode)) {
    if (auto s = files::remove_tree(a.path); !s.ok()) return files::io_error("Failed to remove dir ", a.path, s);
    return {};
  }
  if (::unlink(a.path.c_str()) != 0) return os_error("Failed to remove file ", a.path, errno);
  return {};
}

Result<void> fs_create_directory(const PathArgs& a) {
  if (auto ok = files::guard_system_path(a.path, PathUse::kFolder); !ok) return std::move(ok).take_error();
  if (auto s = files::make_directories(a.path); !s.ok()) return files::io_error("Failed to create ", a.path, s);
  return {};
}

Result<void> fs_move(const MoveArgs& a) {
  const bool folder = is_folder(a.src);
  if (auto ok = files::guard_system_path(a.src, folder ? PathUse::kFolder : PathUse::kEntry); !ok) {
    return std::move(ok).take_error();
  }
  const bool dst_folder = folder || is_folder(a.dst);
  if (auto ok = files::guard_system_path(a.dst, dst_folder ? PathUse::kFolder : PathUse::kEntry); !ok) {
    return std::move(ok).take_error();
  }
  // rename() leaves both names in place when they already are the same file.
  if (::rename(a.src.c_str(), a.dst.c_str()) != 0) {
    return os_error("Failed to move " + a.src + std::string(kArrow), a.dst, errno);
  }
  return {};
}

Result<std::uint64_t> fs_copy(const MoveArgs& a) {
  if (auto ok = files::guard_system_path(a.src, PathUse::kEntry); !ok) return std::move(ok).take_error();
  if (auto ok = files::guard_system_path(a.dst, destructive_use(a.dst)); !ok) return std::move(ok).take_error();
  std::uint64_t copied = 0;
  if (auto s = copy_file(a.src, a.dst, copied); !s.ok()) {
    return files::io_error("Failed to copy " + a.src + std::string(kArrow), a.dst, s);
  }
  return copied;
}

Result<FileInfo> fs_get_info(const PathArgs& a) {
  if (auto ok = files::guard_system_path(a.path, PathUse::kEntry); !ok) return std::move(ok).take_error();
  FileInfo info;
  info.path = a.path;
  struct stat st {};
  if (::stat(a.path.c_str(), &st) != 0) return info;
  if (::stat(a.path.c_str(), &st) != 0) return os_error("Cannot stat ", a.path, errno);
  info.exists = true;
  info.is_dir = S_ISDIR(st.st_mode);
  info.is_file = !info.is_dir;
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.modified = format_file_time(st.st_mtim.tv_sec);
  // The read-only attribute: no write permission for anyone.
  info.readonly = (st.st_mode & 0222) == 0;
  return info;
}

Result<std::string> fs_read_file(const ArgReader& args, AppHandle&) {
  auto a = read_path_args(args);
  if (!a) return std::move(a).take_error();
  return answer_with(fs_read_file(*a), json_text);
}

Result<std::string> fs_write_file(const ArgReader& args, AppHandle&) {
  auto a = read_path_text_args(args);
  if (!a) return std::move(a).take_error();
  return answer_null(fs_write_file(*a));
}

Result<std::string> fs_append_file(const ArgReader& args, AppHandle&) {
  auto a = read_path_text_args(args);
  if (!a) return std::move(a).take_error();
  return answer_null(fs_append_file(*a));
}

Result<std::string> fs_edit_block(const ArgReader& args, AppHandle&) {
  auto a = read_edit_block_args(args);
  if (!a) return std::move(a).take_error();
  return answer_null(fs_edit_block(*a));
}

Result<std::string> fs_delete_path(const ArgReader& args, AppHandle&) {
  auto a = read_path_args(args);
  if (!a) return std::move(a).take_error();
  return answer_null(fs_delete_path(*a));
}

Result<std::string> fs_create_directory(const ArgReader& args, AppHandle&) {
  auto a = read_path_args(args);
  if (!a) return std::move(a).take_error();
  return answer_null(fs_create_directory(*a));
}

Result<std::string> fs_move(const ArgReader& args, AppHandle&) {
  auto a = read_move_args(args);
  if (!a) return std::move(a).take_error();
  return answer_null(fs_move(*a));
}

Result<std::string> fs_copy(const ArgReader& args, AppHandle&) {
  auto a = read_move_args(args);
  if (!a) return std::move(a).take_error();
  return answer_with(fs_copy(*a), [](std::uint64_t n) { return std::to_string(n); });
}

Result<std::string> fs_get_info(const ArgReader& args, AppHandle&) {
  auto a = read_path_args(args);
  if (!a) return std::move(a).take_error();
  return answer_with(fs_get_info(*a), serialize_file_info);
}

}  // namespace ovd::commands
