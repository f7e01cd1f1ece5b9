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
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> find_program(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) return std::string(name);
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    // An empty entry would mean the working directory; only absolute folders are searched.
    if (dir.starts_with('/')) {
      const std::string candidate = std::string(dir) + "/" + std::string(name);
      if (executable_file(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(colon + 1);
  }
}

std::optional<Child> spawn_in_folder(const SpawnRequest& request, const std::string& folder, std::string* error) {
  auto env = find_program("env");
  if (!env) {
    if (error) *error = os_error_text(ENOENT);
    return std::nullopt;
  }
  SpawnRequest wrapped = request;
  wrapped.program = *env;
  wrapped.args = {"-C", folder, "--", request.program};
  wrapped.args.insert(wrapped.args.end(), request.args.begin(), request.args.end());
  return spawn(wrapped, error);
}

}  // namespace lanvora::platform
