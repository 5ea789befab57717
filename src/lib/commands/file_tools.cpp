/*
 * Carries out the file tools on local paths: a tool guards its path, then works on what the guard
 * resolved, through the files helpers or direct system calls. How strictly a path is guarded
 * depends on what it names on disk at that moment, so is_folder, destructive_use and entry_use
 * choose a PathUse first. Tools that work on content go through guard_system_path and act on the
 * resolved file. Delete and move go through guard_entry and act on the entry itself, so a link is
 * removed or renamed as a link. Nothing is kept between calls.
 */
#include "lib/commands/file_tools.hpp"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/files/file_io.hpp"
#include "lib/files/path_guard.hpp"
#include "lib/files/size_limits.hpp"
#include "lib/text.hpp"

namespace ovd::commands {
namespace {

using files::Links;
using files::PathUse;

constexpr std::string_view kArrow = " \u2192 ";

// stat follows links, so a link to a folder counts as a folder. A path that is missing or cannot
// be examined answers false and is then guarded as a plain entry.
bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A destructive tool that names a folder is guarded as a folder.
PathUse destructive_use(const std::string& path) { return is_folder(path) ? PathUse::kFolder : PathUse::kEntry; }

// A tool that removes or moves the entry itself: a real folder goes with
// its contents, so the folders inside it count too; a link to a folder is
// only the link, guarded as a folder.
PathUse entry_use(const std::string& path) {
  struct stat st {};
  // Only lstat can tell a real folder from a link to one. The link fails this test, and
  // destructive_use, whose stat follows it, then answers kFolder; a plain file or a missing path
  // ends as kEntry.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return PathUse::kTree;
  return destructive_use(path);
}

// Copies the rest of in to out; the number of bytes copied.
Result<std::uint64_t> copy_contents(int in, int out) {
  std::uint64_t copied = 0;
  bool kernel_copy = true;
  std::string buf;
  while (true) {
    ssize_t n;
    if (kernel_copy) {
      // With a null offset the kernel advances the position of in itself, so each round continues
      // where the last one ended. One call may copy less than the 1 GiB asked for; only a result
      // of 0 means the end.
      n = ::sendfile(out, in, nullptr, 1 << 30);
      // These errors can mean that the descriptors do not support sendfile, so the loop changes to
      // read and write. That is done only while nothing has been copied; later the same error is
      // returned as a failure.
      if (n < 0 && (errno == EINVAL || errno == ENOSYS) && copied == 0) {
        kernel_copy = false;
        continue;
      }
    } else {
      buf.resize(1 << 20);
      n = ::read(in, buf.data(), buf.size());
      if (n > 0) {
        if (auto w = files::write_all(out, std::string_view(buf.data(), static_cast<std::size_t>(n))); !w) {
          return std::move(w).take_error();
        }
      }
    }
    if (n < 0) {
      // A signal that arrives before any byte has moved is no failure: the same step is tried
      // again.
      if (errno == EINTR) continue;
      return errno_error(errno);
    }
    if (n == 0) return copied;
    copied += static_cast<std::uint64_t>(n);
  }
}

Result<std::uint64_t> copy_file(const std::string& src, const std::string& dst) {
  auto in = files::open_regular_for_read(src, Links::kResolved);
  if (!in) return std::move(in).take_error();
  // Opened without truncation first: dst may be src itself (the same path,
  // another spelling, a hard link or a link to it), which must stay intact.
  auto out = files::open_path(dst, Links::kResolved, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0666);
  if (!out) return std::move(out).take_error();
  struct stat dst_st {};
  if (::fstat(out->get(), &dst_st) != 0) return errno_error(errno);
  // Device and inode together identify a file whatever name led to it. This test must stay ahead
  // of ftruncate, which would empty the source through its other name.
  if (dst_st.st_dev == in->st.st_dev && dst_st.st_ino == in->st.st_ino) return fail(std::string(files::kSameFile));
  // The open can also succeed on a device or on a FIFO that has a reader. Such a target is turned
  // away here, before truncation and before any byte is written to it.
  if (!S_ISREG(dst_st.st_mode)) return fail(std::string(files::kNotRegularFile));
  if (::ftruncate(out->get(), 0) != 0) return errno_error(errno);
  auto copied = copy_contents(in->fd.get(), out->get());
  if (!copied) return copied;
  // Like the platform's copy, the copy gets the source's permissions.
  if (::fchmod(out->get(), in->st.st_mode & 07777) != 0) return errno_error(errno);
  // Some file systems report a failed write only at close, so the result counts as part of the
  // copy.
  if (auto closed = files::close_checked(*out); !closed) return std::move(closed).take_error();
  return copied;
}

// Non-overlapping occurrences of needle in text; an empty needle occurs at
// every character boundary.
std::uint64_t count_occurrences(std::string_view text, std::string_view needle, std::size_t& first) {
  first = text.find(needle);
  // An empty needle would never move the loop below forward. "abc" gives 3 + 1 = 4 and an empty
  // text gives 1, so fs_edit_block accepts an empty old_text only for an empty file, where first
  // is 0.
  if (needle.empty()) return text::count_scalars(text) + 1;
  std::uint64_t n = 0;
  // Each step skips the whole match: "aa" in "aaaa" is found at 0 and 2, which counts 2, not 3.
  for (std::size_t at = first; at != std::string_view::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// The guard of a folder tree's removal, for every folder it descends into:
// its location on disk, tested as a folder.
bool refuses_folder(const std::string& on_disk) { return files::is_protected_location(on_disk, PathUse::kFolder); }

}  // namespace

Result<std::string> fs_read_file(const PathArgs& a) {
  auto resolved = files::guard_system_path(a.path, PathUse::kEntry);
  if (!resolved) return std::move(resolved).take_error();
  auto st = files::stat_path(*resolved, Links::kResolved);
  if (!st) return os_error("Cannot stat ", a.path, st.error().text);
  if (auto ok = files::check_file_length(static_cast<std::uint64_t>(st->st_size), files::kReadLimit); !ok) {
    return std::move(ok).take_error();
  }
  auto text = files::read_regular_text(*resolved, Links::kResolved, files::kReadLimit);
  if (!text) return os_error("Failed to read ", a.path, text.error().text);
  return text;
}

Result<void> fs_write_file(const PathTextArgs& a) {
  auto resolved = files::guard_system_path(a.path, destructive_use(a.path));
  if (!resolved) return std::move(resolved).take_error();
  // The guard has already run, so a refused path is reported as such even when the content is too
  // long as well.
  if (auto ok = files::check_content_length(a.contents.size()); !ok) return std::move(ok).take_error();
  const std::string folder = files::parent_path(*resolved);
  if (!folder.empty() && !files::stat_path(folder, Links::kResolved)) {
    if (auto made = files::make_directories(folder); !made) {
      return os_error("Failed to create parent dir", "", made.error().text);
    }
  }
  if (auto w = files::write_regular_file(*resolved, a.contents); !w) {
    return os_error("Failed to write ", a.path, w.error().text);
  }
  return {};
}

Result<void> fs_append_file(const PathTextArgs& a) {
  auto resolved = files::guard_system_path(a.path, destructive_use(a.path));
  if (!resolved) return std::move(resolved).take_error();
  // O_APPEND puts each write at the current end of the file, even if another process has made it
  // longer meanwhile. A missing file is created, but no parent folder is made here.
  auto fd = files::open_regular_for_write(*resolved, O_CREAT | O_APPEND);
  if (!fd) return os_error("Failed to open ", a.path, fd.error().text);
  if (auto w = files::write_all(fd->get(), a.contents); !w) return os_error("Failed to append", "", w.error().text);
  if (auto closed = files::close_checked(*fd); !closed) return os_error("Failed to append", "", closed.error().text);
  return {};
}

Result<void> fs_edit_block(const EditBlockArgs& a) {
  auto resolved = files::guard_system_path(a.path, destructive_use(a.path));
  if (!resolved) return std::move(resolved).take_error();
  auto text = files::read_regular_text(*resolved, Links::kResolved, files::kWholeReadBound);
  if (!text) return os_error("Failed to read ", a.path, text.error().text);
  std::size_t at = 0;
  const std::uint64_t count = count_occurrences(*text, a.old_text, at);
  if (count == 0) return fail("old_text not found in " + a.path);
  if (count > 1) {
    return fail("old_text occurs " + std::to_string(count) + " times in " + a.path + " \u2014 make it more specific");
  }
  // Reached only with a count of exactly 1, so at is the offset of that sole occurrence and cannot
  // be npos.
  text->replace(at, a.old_text.size(), a.new_text);
  if (auto w = files::write_regular_file(*resolved, *text); !w)
    return os_error("Failed to write ", a.path, w.error().text);
  return {};
}

Result<void> fs_delete_path(const PathArgs& a) {
  auto guarded = files::guard_entry(a.path, entry_use(a.path));
  if (!guarded) return std::move(guarded).take_error();
  auto st = files::stat_path(guarded->canonical, Links::kResolved);
  if (!st) return os_error("Cannot stat ", a.path, st.error().text);
  // The metadata follows links; the removal acts on the name itself, so a
  // link to a folder loses only the link.
  if (S_ISDIR(st->st_mode)) {
    // entry_use has already had a real folder tested as a whole tree. refuses_folder tests again
    // during the removal, folder by folder, by location on disk.
    if (auto r = files::remove_entry(guarded->entry, refuses_folder); !r) {
      return os_error("Failed to remove dir ", a.path, r.error().text);
    }
    return {};
  }
  if (auto r = files::remove_entry(guarded->entry, nullptr); !r) {
    return os_error("Failed to remove file ", a.path, r.error().text);
  }
  return {};
}

Result<void> fs_create_directory(const PathArgs& a) {
  // The folder may not exist yet, so is_folder could not tell; the use is fixed as kFolder.
  auto resolved = files::guard_system_path(a.path, PathUse::kFolder);
  if (!resolved) return std::move(resolved).take_error();
  if (auto made = files::make_directories(*resolved); !made)
    return os_error("Failed to create ", a.path, made.error().text);
  return {};
}

Result<void> fs_move(const MoveArgs& a) {
  const bool folder = is_folder(a.src);
  auto src = files::guard_entry(a.src, folder ? entry_use(a.src) : PathUse::kEntry);
  if (!src) return std::move(src).take_error();
  // A moved folder is still a folder under its new name, so dst is guarded as one even when
  // nothing exists there yet.
  const bool dst_folder = folder || is_folder(a.dst);
  auto dst = files::guard_entry(a.dst, dst_folder ? PathUse::kFolder : PathUse::kEntry);
  if (!dst) return std::move(dst).take_error();
  if (auto r = files::rename_entry(src->entry, dst->entry); !r) {
    return os_error("Failed to move " + a.src + std::string(kArrow), a.dst, r.error().text);
  }
  return {};
}

Result<std::uint64_t> fs_copy(const MoveArgs& a) {
  // A folder as src is guarded with its contents, so a refusal comes before copy_file, which works
  // on regular files only.
  auto src = files::guard_system_path(a.src, is_folder(a.src) ? PathUse::kTree : PathUse::kEntry);
  if (!src) return std::move(src).take_error();
  auto dst = files::guard_system_path(a.dst, destructive_use(a.dst));
  if (!dst) return std::move(dst).take_error();
  auto copied = copy_file(*src, *dst);
  if (!copied) return os_error("Failed to copy " + a.src + std::string(kArrow), a.dst, copied.error().text);
  return copied;
}

Result<FileInfo> fs_get_info(const PathArgs& a) {
  auto resolved = files::guard_system_path(a.path, PathUse::kEntry);
  if (!resolved) return std::move(resolved).take_error();
  FileInfo info;
  info.path = a.path;
  if (!files::stat_path(*resolved, Links::kResolved)) return info;
  auto st = files::stat_path(*resolved, Links::kResolved);
  if (!st) return os_error("Cannot stat ", a.path, st.error().text);
  info.exists = true;
  info.is_dir = S_ISDIR(st->st_mode);
  // Whatever is not a folder counts as a file here, a device or FIFO included.
  info.is_file = !info.is_dir;
  info.size = static_cast<std::uint64_t>(st->st_size);
  info.modified = format_file_time(st->st_mtim.tv_sec);
  // The read-only attribute: no write permission for anyone.
  info.readonly = (st->st_mode & 0222) == 0;
  return info;
}

}  // namespace ovd::commands
