// POSIX file access for the file commands.
//
// Only regular files are read or written by content: files are opened
// non-blocking and checked with fstat, so a FIFO, device or socket fails at
// once instead of blocking; every read is bounded by its limit plus one byte
// whatever the metadata says.
//
// Paths that a guard judged are used as the guard resolved them
// (path_guard.hpp: absolute, every link already followed) and opened with
// Links::kResolved: no symbolic link is allowed in any component, so a link
// put in place after the guard looked fails with ELOOP instead of leading
// elsewhere. Links::kFollow is for paths no guard judges (a browser's
// bookmark file).
//
// Errors are the system's description alone ("No such file or directory",
// kNotRegularFile); each command adds its operation and the path as sent
// (os_error(operation, path, error.text)). Any thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "lib/platform/unique_fd.hpp"

namespace ovd::files {

inline constexpr std::string_view kNotRegularFile = "not a regular file";
inline constexpr std::string_view kInvalidUtf8 = "file content is not valid UTF-8";
inline constexpr std::string_view kSameFile = "source and destination are the same file";

enum class Links { kResolved, kFollow };

// Opens path with flags (O_CLOEXEC added) and, with O_CREAT, mode.
Result<platform::UniqueFd> open_path(const std::string& path, Links links, int flags, mode_t mode = 0666);

// The metadata of what path names, links followed only as links says.
Result<struct stat> stat_path(const std::string& path, Links links);

struct OpenFile {
  platform::UniqueFd fd;
  struct stat st {};
};

// Opens path for reading, non-blocking, and requires a regular file (EISDIR
// for a folder, kNotRegularFile for anything else).
Result<OpenFile> open_regular_for_read(const std::string& path, Links links);
// The same for an entry of an open folder that is not a link (the walks).
Result<OpenFile> open_regular_at(int dir_fd, const char* name);

// The rest of fd, at most bound + 1 bytes; more than bound fails with EFBIG.
Result<std::string> read_bounded(int fd, std::uint64_t bound);
// open_regular_for_read + read_bounded.
Result<std::string> read_regular_file(const std::string& path, Links links, std::uint64_t bound);
// read_regular_file, then the content must be valid UTF-8 (kInvalidUtf8).
Result<std::string> read_regular_text(const std::string& path, Links links, std::uint64_t bound);

// Opens a resolved path for writing with flags added to O_WRONLY (O_CREAT |
// O_TRUNC or O_CREAT | O_APPEND), non-blocking, and requires a regular file.
Result<platform::UniqueFd> open_regular_for_write(const std::string& resolved, int flags);
// Writes all of data to fd.
Result<void> write_all(int fd, std::string_view data);
// Closes fd, reporting what close reports (a delayed write error).
Result<void> close_checked(platform::UniqueFd& fd);
// Creates or truncates the regular file at resolved and writes data into it.
Result<void> write_regular_file(const std::string& resolved, std::string_view data);

// Creates the resolved path as a folder with every missing ancestor, one
// component after the other (no recursion); an existing folder counts as
// created, an existing non-folder fails with EEXIST (ENOTDIR below one).
Result<void> make_directories(const std::string& resolved);

// An entry named by its folder's resolved path and its own name: a link
// there is the link itself, not what it points to.
struct EntryAt {
  std::string folder;
  std::string name;
};

// Removes the entry: a file or link is unlinked; a folder is removed with
// everything in it, never following links (links inside are removed as
// links). Before descending into a folder, refuses(its resolved path) is
// asked; a refused folder ends the removal with EPERM, leaving it alone.
Result<void> remove_entry(const EntryAt& entry, const std::function<bool(const std::string&)>& refuses);

// Renames from to to in one operation (both as entries: links move as links).
Result<void> rename_entry(const EntryAt& from, const EntryAt& to);

// The parent part of a path: "a/b" -> "a", "/a" -> "/", "a" -> "" (none),
// "/" -> "" (none). Trailing separators are ignored.
std::string parent_path(std::string_view path);

// path joined with name, no separator doubled: "a" + "b" -> "a/b", "a/" + "b" -> "a/b".
std::string join_path(std::string_view path, std::string_view name);

}  // namespace ovd::files
