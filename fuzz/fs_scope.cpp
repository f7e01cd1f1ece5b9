// The file-system scope of the interface's grant, compared with what the system opens: whenever
// a path is allowed, the file the operations would open (or the folder a new file would go
// into) lies in the program folder. The input is a path, taken from the program folder when it
// is relative; the program folder holds links that lead out of it, into it, nowhere and in a
// loop.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "framework/acl/acl.h"
#include "fuzz_check.h"
#include "app/capability.h"

namespace fs = std::filesystem;
using lanvora::framework::acl::Authority;

namespace {

struct Setup {
  std::string resource;  // resolved
  std::unique_ptr<Authority> authority;
};

const Setup& setup() {
  static const Setup s = [] {
    std::string tmpl = (fs::temp_directory_path() / "lanvora-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    const fs::path root = fs::canonical(tmpl), res = root / "program";
    fs::create_directories(res / "lanvora" / "cache");
    fs::create_directories(root / "outside");
    std::ofstream(res / "file") << "in";
    std::ofstream(res / "lanvora" / "cache" / "f") << "in";
    std::ofstream(root / "outside" / "secret") << "out";
    fs::create_directory_symlink("../outside", res / "link_out");
    fs::create_symlink("../outside/secret", res / "link_file_out");
    fs::create_symlink("../outside/none", res / "dangling");
    fs::create_directory_symlink("lanvora", res / "link_in");
    fs::create_symlink("loop", res / "loop");
    return Setup{res.string(), std::make_unique<Authority>(lanvora::app::ui_capability(), res.string())};
  }();
  return s;
}

std::optional<std::string> opened_path(int fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

bool within(const std::string& path, const std::string& folder) {
  return path == folder || path.starts_with(folder + "/");
}


// Where the system puts what an operation opens or makes at `path`: inside `folder` or not. A
// name that is not there yet lands in the folder before its last part, or, for a dangling link,
// where the link points.
bool lands_within(const std::string& path, const std::string& folder, int links = 0) {
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd >= 0) {
    auto opened = opened_path(fd);
    return opened && within(*opened, folder);
  }
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string parent = trimmed.substr(0, trimmed.find_last_of('/') + 1);
  char target[PATH_MAX];
  const ssize_t n = ::readlink(trimmed.c_str(), target, sizeof target);
  if (n > 0) {
    if (links >= 40) return true;  // a loop: the system opens nothing
    std::string next(target, static_cast<std::size_t>(n));
    if (next[0] != '/') next = parent + next;
    return lands_within(next, folder, links + 1);
  }
  const int dir = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return true;  // nowhere: the operation fails
  auto opened = opened_path(dir);
  return opened && within(*opened, folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Setup& s = setup();
  std::string path(reinterpret_cast<const char*>(data), size);
  if (path.empty() || path[0] != '/') path = s.resource + "/" + path;
  if (s.authority->check_fs_path("read_file", path)) return 0;  // refused
  // The operations hand the path to the system as a C string.
  FUZZ_CHECK(lands_within(path.c_str(), s.resource), "an allowed path stays inside the program folder");
  return 0;
}
