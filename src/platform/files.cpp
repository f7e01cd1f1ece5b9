/*
 * Wraps POSIX file calls for the layers above, turning failures into errno values or system
 * descriptions. Files are opened with O_CLOEXEC, so started programs do not inherit their
 * descriptors.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/exe_path.h"
#include "util/fd_io.h"

namespace lanvora::platform {

bool path_exists(const std::string& path) {
  struct stat st;
  // lstat does not follow a final link, so a dangling link still counts; stat below does follow
  // it.
  return ::lstat(path.c_str(), &st) == 0;
}

bool path_resolves(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> create_folders(const std::string& path, mode_t mode) {
  // util::create_folders returns an errno, zero on success, and any other value is turned into its
  // description.
  if (const int e = util::create_folders(path, mode)) return os_error_text(e);
  return std::nullopt;
}

util::UniqueFd create_file(const std::string& path, mode_t mode) {
  // O_TRUNC empties an existing file before anything is written.
  return util::UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
}

util::UniqueFd open_file(const std::string& path) {
  return util::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

int refuse_folder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

int file_size(int fd, std::uint64_t* size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  *size = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int rename_path(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::optional<std::string> read_link(const std::string& path, std::string* error) {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) {
      if (error) *error = os_error_text(errno);
      return std::nullopt;
    }
    // A length equal to the buffer may be truncated, so the buffer doubles (4096, 8192, ...) and
    // the link is read again.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace lanvora::platform
