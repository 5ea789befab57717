// One open folder listing, shared by the walks and the tree removal.
//
// Opened from a descriptor it takes over; entries come in the order the
// file system lists them, "." and ".." never. Any thread; one thread per
// stream.
#pragma once

#include <dirent.h>

#include "base/result.hpp"

namespace ovd::files {

class DirStream {
 public:
  // Takes ownership of fd (-1 gives a stream that failed with errno as it
  // was at the call).
  explicit DirStream(int fd);
  DirStream(const DirStream&) = delete;
  DirStream& operator=(const DirStream&) = delete;
  ~DirStream();

  bool ok() const { return dir_ != nullptr; }
  // Why the stream could not be opened, or why the listing ended early.
  int error() const { return error_; }
  int fd() const { return ::dirfd(dir_); }
  // The next entry, or nullptr at the end; a read error also ends the
  // listing and is kept in error().
  const dirent* next();

 private:
  DIR* dir_ = nullptr;
  int error_ = 0;
};

// Opens the folder name (relative to dir_fd) as a stream without following
// a link there.
DirStream open_child_folder(int dir_fd, const char* name);

}  // namespace ovd::files
