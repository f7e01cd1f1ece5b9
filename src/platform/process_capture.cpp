/*
 * Resolves a program name to a file path the way a shell search does, but only in absolute
 * folders. A name holding a slash is taken as given; any other name is tried in each listed folder
 * in order.
 */
#include "platform/process_capture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/exe_path.h"

namespace lanvora::platform {
namespace {

bool executable_file(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to an executable regular file also counts.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  // An unset or empty PATH falls back to a fixed list of folders.
  return find_program_in(name, path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
}

std::optional<std::string> find_program_in(std::string_view name, std::string_view dirs) {
  if (name.empty()) return std::nullopt;
  // A name with a slash is returned without checking that it exists.
  if (name.find('/') != std::string_view::npos) return std::string(name);
  while (true) {
    const auto colon = dirs.find(':');
    // With no colon left, substr(0, npos) takes the rest of the list.
    std::string_view dir = dirs.substr(0, colon);
    // An empty entry would mean the working directory; only absolute folders are searched.
    if (dir.starts_with('/')) {
      const std::string candidate = std::string(dir) + "/" + std::string(name);
      if (executable_file(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    // For example, "/usr/bin::bin" tries only /usr/bin, because the empty and relative entries are
    // skipped.
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace lanvora::platform
