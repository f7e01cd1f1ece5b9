#include "support/exe_path_override.h"

#include <cerrno>
#include <mutex>

#include "platform/files.h"

namespace lanvora::platform {
namespace {
std::mutex g_override_mutex;
std::optional<std::string> g_override;
}  // namespace

// Takes the place of the definition in the platform library, which the linker then leaves out.
std::optional<std::string> current_exe_path(std::string* error) {
  {
    std::lock_guard lock(g_override_mutex);
    if (g_override) {
      if (g_override->empty()) {
        if (error) *error = os_error_text(ENOENT);
        return std::nullopt;
      }
      return *g_override;
    }
  }
  return read_link("/proc/self/exe", error);
}

void override_exe_path_for_tests(std::optional<std::string> path) {
  std::lock_guard lock(g_override_mutex);
  g_override = std::move(path);
}

}  // namespace lanvora::platform
