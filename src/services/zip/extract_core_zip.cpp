#include "services/zip/extract_core_zip.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <variant>
#include <vector>

#include "core_control/exe_paths.h"
#include "platform/console.h"
#include "platform/exe_path.h"
#include "platform/files.h"
#include "platform/path_constants.h"
#include "platform/unpack_folder.h"
#include "services/zip/zip_archive.h"
#include "services/zip/zip_names.h"
#include "util/fd_io.h"
#include "util/unique_fd.h"

namespace lanvora::services {
namespace {

// Large enough that zlib stays in its fast loop and files are written in few calls.
constexpr std::size_t kCopyBufferSize = 256 * 1024;
// Extracted programs must stay runnable, but nothing gets set-id or group/other write bits.
constexpr mode_t kModeMask = 0755;
constexpr mode_t kDefaultMode = 0644;
// More than any core release holds: an archive that declares more is refused before anything.
constexpr std::uint64_t kMaxDeclaredTotal = std::uint64_t{1} << 30;

std::string last_os_error() { return platform::os_error_text(errno); }

std::string_view base_name(std::string_view path) {
  auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The core and its client are started from the product folder: they are executable even when
// the archive carries no Unix modes.
bool is_release_program(std::string_view name) {
  return name == base_name(platform::kCoreProgramSuffix) || name == base_name(platform::kCliProgramSuffix);
}

mode_t file_mode(const zip::ZipEntry& entry, std::string_view name) {
  mode_t mode = entry.unix_mode() & 0777;
  if (mode == 0) mode = kDefaultMode;
  if (is_release_program(name)) mode |= 0111;
  return mode & kModeMask;
}

std::uint64_t declared_total(const zip::ZipArchive& archive) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < archive.size(); ++i) {
    total += std::min(archive.entry(i).uncompressed_size, kMaxDeclaredTotal + 1);
    if (total > kMaxDeclaredTotal) break;
  }
  return total;
}

// Streams the entry into its file in the unpack folder. It is placed with all the others once
// every entry has ended with its declared size and checksum, so a damaged entry replaces nothing,
// and a link standing at the target is replaced, never written through.
std::optional<std::string> unpack(zip::EntryReader& data, const zip::ZipEntry& entry, platform::UnpackFolder& unpack_folder,
                                  const std::string& name, const std::string& out_path, std::vector<std::uint8_t>& buffer) {
  util::UniqueFd fd(unpack_folder.create_file(name, file_mode(entry, name)));
  if (fd.get() < 0) return "couldn't create " + out_path + ": " + last_os_error();
  for (;;) {
    std::size_t n;
    try {
      n = data.read(buffer.data(), buffer.size());
    } catch (const zip::ZipError& e) {
      return "failed to extract " + entry.name + ": " + e.what();
    }
    if (n == 0) break;
    if (const int e = util::write_all(fd.get(), buffer.data(), n))
      return "failed to write " + out_path + ": " + platform::os_error_text(e);
  }
  if (!fd.close()) return "failed to write " + out_path + ": " + last_os_error();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> extract_core_zip(const std::string& zip_path) {
  auto cannot_open = [&](const std::string& why) { return "couldn't open " + zip_path + ": " + why; };
  util::UniqueFd archive_fd = platform::open_file(zip_path);
  if (archive_fd.get() < 0) return cannot_open(last_os_error());
  if (const int e = platform::refuse_folder(archive_fd.get())) return cannot_open(platform::os_error_text(e));

  std::optional<zip::ZipArchive> archive;
  try {
    archive.emplace(archive_fd.get());
  } catch (const zip::ZipError& e) {
    return std::string(e.what());
  }
  if (std::uint64_t total = declared_total(*archive); total > kMaxDeclaredTotal) {
    return "the archive declares more than " + std::to_string(kMaxDeclaredTotal) +
           " bytes of data, more than any core release holds";
  }

  const std::string_view own_name = base_name(zip_path);
  std::optional<std::string> folder;
  std::optional<platform::UnpackFolder> unpack_folder;
  std::vector<std::uint8_t> buffer;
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
    auto entry_folder = core_control::exe_dir_path(platform::kProductFolderSuffix);
    if (!entry_folder) return std::string("cannot find the product folder: the program's own path is unknown");
    if (!last) return "entry " + index + " has no file name: \"" + entry.name + "\"";
    if (!folder) folder = *entry_folder;  // every file goes where the first does
    const std::string name(*last);
    std::string out_path = *folder + platform::kPathSeparator + name;
    platform::console_line("outFilePath: " + out_path);
    if (!unpack_folder) {
      auto made = platform::UnpackFolder::create(*folder);
      if (auto* error = std::get_if<std::string>(&made)) return "couldn't create " + out_path + ": " + *error;
      unpack_folder.emplace(std::move(std::get<platform::UnpackFolder>(made)));
      buffer.resize(kCopyBufferSize);
    }
    if (auto error = unpack(*data, entry, *unpack_folder, name, out_path, buffer)) return error;
  }
  if (unpack_folder) {
    if (auto failed = unpack_folder->place_all()) {
      return "couldn't create " + *folder + platform::kPathSeparator + failed->first + ": " + failed->second;
    }
  }
  return std::nullopt;
}

}  // namespace lanvora::services
