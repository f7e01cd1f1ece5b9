#include "platform/process_capture.h"

#include <poll.h>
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

std::optional<Captured> capture_until_exit(Child& child, std::string* error) {
  // While the child runs, the pipes are polled in short rounds so that its end is seen even when
  // they stay open; after its end only what is already there is read.
  constexpr int kRoundMs = 50;
  Captured result;
  std::string* sinks[2] = {&result.out, &result.err};
  int fds[2] = {child.stdout_fd(), child.stderr_fd()};
  std::optional<ExitStatus> ended;
  char buf[8192];
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd pfd[2];
    int which[2];
    nfds_t n = 0;
    for (int i = 0; i < 2; ++i)
      if (fds[i] >= 0) {
        pfd[n] = {fds[i], POLLIN, 0};
        which[n++] = i;
      }
    const int rc = ::poll(pfd, n, ended ? 0 : kRoundMs);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) {
      if (error) *error = os_error_text(errno);
      return std::nullopt;
    }
    if (rc == 0) {
      if (ended) break;
      ended = child.wait_until(std::chrono::steady_clock::now());
      continue;
    }
    for (nfds_t k = 0; k < n; ++k) {
      if (!pfd[k].revents) continue;
      const ssize_t got = ::read(fds[which[k]], buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        if (error) *error = os_error_text(errno);
        return std::nullopt;
      }
      if (got == 0) fds[which[k]] = -1;
      else sinks[which[k]]->append(buf, static_cast<std::size_t>(got));
    }
  }
  result.status = ended ? *ended : child.wait();
  return result;
}

}  // namespace lanvora::platform
