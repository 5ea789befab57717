/*
 * Wraps a folder's descriptor as a stream that closes itself and keeps the errno of a failed open
 * or read for the caller.
 */
#include "lib/files/dir_stream.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ovd::files {

DirStream::DirStream(int fd) {
  if (fd < 0) {
    error_ = errno;
    return;
  }
  dir_ = ::fdopendir(fd);
  if (!dir_) {
    // Saved before close can overwrite it; a failed fdopendir leaves fd open.
    error_ = errno;
    ::close(fd);
  }
}

DirStream::~DirStream() {
  if (dir_) ::closedir(dir_);
}

const dirent* DirStream::next() {
  for (;;) {
    // readdir returns null at the end and on an error alike; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* e = ::readdir(dir_);
    if (!e) {
      error_ = errno;
      return nullptr;
    }
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) return e;
  }
}

DirStream open_child_folder(int dir_fd, const char* name) {
  return DirStream(::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace ovd::files
