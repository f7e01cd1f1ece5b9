#include "services/zip/extract_core_zip.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "core/exe_paths.h"
#include "platform/console.h"
#include "platform/exe_path.h"
#include "platform/path_constants.h"
#include "services/zip/zip_archive.h"
#include "services/zip/zip_names.h"

namespace lanvora::services {
namespace {

constexpr std::size_t kCopyBufferSize = 8 * 1024;
// Extracted programs must stay runnable, but nothing gets set-id or group/other write bits.
constexpr mode_t kModeMask = 0755;
constexpr mode_t kDefaultMode = 0644;

std::string last_os_error() { return platform::os_error_text(errno); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }
  int get() const { return fd_; }
  // Closes now; answers whether the close reported no error.
  bool close() {
    if (fd_ < 0) return true;
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
};

// A temporary file beside the target, removed unless it was renamed into place.
class TempFile {
 public:
  TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~TempFile() {
    if (!placed_) ::unlink(path_.c_str());
  }
  FileDescriptor& fd() { return fd_; }
  bool place_at(const std::string& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    placed_ = true;
    return true;
  }

 private:
  std::string path_;
  FileDescriptor fd_;
  bool placed_ = false;
};

std::optional<std::string> write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (n == 0) return platform::os_error_text(EIO);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

mode_t file_mode(const zip::ZipEntry& entry) {
  mode_t mode = entry.unix_mode() & 0777;
  return mode != 0 ? (mode & kModeMask) : kDefaultMode;
}

// Streams the entry into a temporary file beside its target and renames it over the target only
// once the data has ended and matched its checksum: a damaged entry never replaces a good file,
// and a link standing at the target is replaced, never written through.
std::optional<std::string> install(zip::EntryReader& data, const zip::ZipEntry& entry, const std::string& folder,
                                   const std::string& out_path) {
  auto cannot_create = [&](const std::string& why) { return "couldn't create " + out_path + ": " + why; };
  struct stat st {};
  if (::lstat(out_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return cannot_create(platform::os_error_text(EISDIR));
  }
  std::string temp_path = folder + platform::kPathSeparator + ".lanvora-unpack-XXXXXX";
  int fd = ::mkostemp(temp_path.data(), O_CLOEXEC);
  if (fd < 0) return cannot_create(last_os_error());
  TempFile temp(temp_path, fd);
  if (::fchmod(fd, file_mode(entry)) != 0) return cannot_create(last_os_error());

  std::uint8_t buffer[kCopyBufferSize];
  for (;;) {
    std::size_t n;
    try {
      n = data.read(buffer, sizeof buffer);
    } catch (const zip::ZipError& e) {
      return "failed to extract " + entry.name + ": " + e.what();
    }
    if (n == 0) break;
    if (auto error = write_all(fd, buffer, n)) return "failed to write " + out_path + ": " + *error;
  }
  if (!temp.fd().close()) return "failed to write " + out_path + ": " + last_os_error();
  if (!temp.place_at(out_path)) return cannot_create(last_os_error());
  return std::nullopt;
}

std::string_view base_name(std::string_view path) {
  auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> extract_core_zip(const std::string& zip_path) {
  auto cannot_open = [&](const std::string& why) { return "couldn't open " + zip_path + ": " + why; };
  FileDescriptor archive_fd(::open(zip_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (archive_fd.get() < 0) return cannot_open(last_os_error());
  struct stat st {};
  if (::fstat(archive_fd.get(), &st) != 0) return cannot_open(last_os_error());
  if (S_ISDIR(st.st_mode)) return cannot_open(platform::os_error_text(EISDIR));

  std::optional<zip::ZipArchive> archive;
  try {
    archive.emplace(archive_fd.get());
  } catch (const zip::ZipError& e) {
    return std::string(e.what());
  }
  const std::string_view own_name = base_name(zip_path);
  for (std::size_t i = 0; i < archive->size(); ++i) {
    const zip::ZipEntry& entry = archive->entry(i);
    const std::string index = std::to_string(i);
    std::optional<zip::EntryReader> data;
    try {
      data.emplace(archive->open(i));
    } catch (const zip::ZipError& e) {
      return "failed to open entry " + index + " (\"" + entry.name + "\"): " + e.what();
    }
    if (!zip::is_safe_name(entry.name)) continue;
    auto last = zip::last_name(entry.name);
    // A fresh download lies in the target folder itself: an entry of its name would overwrite
    // the archive while it is being read.
    if (last && *last == own_name) continue;

    if (!entry.comment.empty()) platform::console_line("File " + index + " comment: " + entry.comment);
    platform::console_line("File " + index + " extracted to \"" + entry.name + "\" (" +
                           std::to_string(entry.uncompressed_size) + " bytes)");
    auto folder = core::exe_dir_path(platform::kProductFolderSuffix);
    if (!folder) return std::string("cannot find the product folder: the program's own path is unknown");
    if (!last) return "entry " + index + " has no file name: \"" + entry.name + "\"";
    std::string out_path = *folder + platform::kPathSeparator + std::string(*last);
    platform::console_line("outFilePath: " + out_path);
    if (auto error = install(*data, entry, *folder, out_path)) return error;
  }
  return std::nullopt;
}

}  // namespace lanvora::services
