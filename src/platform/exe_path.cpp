#include "platform/exe_path.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace lanvora::platform {
namespace {
std::mutex g_override_mutex;
std::optional<std::string> g_override;
}  // namespace

std::string os_error_text(int code) {
  char buf[256];
  const char* msg = strerror_r(code, buf, sizeof buf);
  return std::string(msg) + " (os error " + std::to_string(code) + ")";
}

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
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      if (error) *error = os_error_text(errno);
      return std::nullopt;
    }
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

void override_exe_path_for_tests(std::optional<std::string> path) {
  std::lock_guard lock(g_override_mutex);
  g_override = std::move(path);
}

}  // namespace lanvora::platform
