/*
 * Thin POSIX read, write and mkdir wrappers that retry interrupted calls and report failures as
 * errno values, with 0 meaning success.
 */
#include "util/fd_io.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lanvora::util {

ssize_t read_some(int fd, void* buf, std::size_t size) {
  ssize_t n;
  do n = ::read(fd, buf, size);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t read_some_at(int fd, void* buf, std::size_t size, off_t offset) {
  ssize_t n;
  do n = ::pread(fd, buf, size, offset);
  while (n < 0 && errno == EINTR);
  return n;
}

int read_all(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    const ssize_t n = read_some(fd, buf, sizeof buf);
    // errno still holds what read(2) set, since read_some returns right after the failing call.
    if (n < 0) return errno;
    if (n == 0) return 0;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

int write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing would repeat forever, so it ends as EIO.
    if (n == 0) return EIO;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int create_folders(const std::string& path, mode_t mode) {
  // Each prefix in turn, as std::filesystem::create_directories does, but with the mode given:
  // some folders must be private to the user from the moment they exist.
  std::filesystem::path prefix;
  for (const auto& part : std::filesystem::path(path)) {
    prefix /= part;
    // Empty parts, which come from a trailing slash, and the root are skipped; mkdir on them could
    // only fail.
    if (part.empty() || part == "/") continue;
    if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return errno;
  }
  struct stat st;
  // A file standing in the way also gives EEXIST above, so this stat tells a folder from anything
  // else.
  if (::stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace lanvora::util
