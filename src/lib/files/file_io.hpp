// POSIX file access for the file commands.
//
// Only regular files are read or written by content: files are opened
// non-blocking and checked with fstat, so a FIFO, device or socket fails at
// once instead of blocking the main thread; every read is bounded by its limit
// plus one byte whatever the metadata says. Failures come back as an IoStatus
// that the command turns into its own error text. Any thread.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/platform/unique_fd.hpp"
#include "base/result.hpp"

namespace ovd::files {

inline constexpr std::string_view kNotRegularFile = "not a regular file";
inline constexpr std::string_view kInvalidUtf8 = "file content is not valid UTF-8";

// A failed operation: the errno value, or our own description where no errno
// describes it (own non-empty).
struct IoStatus {
  int code = 0;
  std::string_view own;
  bool ok() const { return code == 0 && own.empty(); }
};

// operation + path + ": " + the description of status.
Error io_error(std::string_view operation, std::string_view path, const IoStatus& status);

// Opens name (relative to dir_fd, or AT_FDCWD) for reading, following links,
// and requires a regular file; st receives its metadata.
IoStatus open_regular_for_read(int dir_fd, const char* name, platform::UniqueFd& fd, struct stat& st);

// Reads the rest of fd into out, at most bound + 1 bytes; more than bound
// bytes fail with EFBIG.
IoStatus read_bounded(int fd, std::uint64_t bound, std::string& out);

// open_regular_for_read + read_bounded.
IoStatus read_regular_file(const std::string& path, std::uint64_t bound, std::string& out);

// read_regular_file, then the content must be valid UTF-8 (kInvalidUtf8).
IoStatus read_regular_text(const std::string& path, std::uint64_t bound, std::string& out);

// Opens path for writing with flags added to O_WRONLY (O_CREAT | O_TRUNC or
// O_CREAT | O_APPEND), non-blocking, and requires a regular file.
IoStatus open_regular_for_write(const std::string& path, int flags, platform::UniqueFd& fd);

// Writes all of data to fd.
IoStatus write_all(int fd, std::string_view data);

// Creates or truncates the regular file path and writes data into it.
IoStatus write_regular_file(const std::string& path, std::string_view data);

// Creates path as a folder with every missing ancestor; an existing folder
// counts as created, an existing non-folder fails with EEXIST.
IoStatus make_directories(const std::string& path);

// The parent part of a path: "a/b" -> "a", "/a" -> "/", "a" -> "" (none),
// "/" -> "" (none). Trailing separators are ignored.
std::string parent_path(std::string_view path);

// Removes a folder tree without following links: links inside are removed as
// links. A link given as path loses only the link.
IoStatus remove_tree(const std::string& path);

// path joined with name, no separator doubled: "a" + "b" -> "a/b", "a/" + "b" -> "a/b".
std::string join_path(std::string_view path, std::string_view name);

}  // namespace ovd::files
