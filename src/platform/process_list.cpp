/*
 * Lists the running processes by walking /proc, where each all-digit entry is a process id. A
 * process is named by the base name of its exe link or, when that link cannot be read, by the
 * first line of its comm file. The list is then sorted by id.
 */
#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fstream>
#include <string_view>
#include <unistd.h>

#include "platform/process.h"

namespace lanvora::platform {
namespace {

// Accepts only a nonempty, all-digit name that fits in 32 bits, so "123" gives 123 while "self" or
// "4294967296" give nothing.
std::optional<std::uint32_t> parse_pid(const char* name) {
  std::uint64_t v = 0;
  if (!*name) return std::nullopt;
  for (const char* p = name; *p; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(*p - '0');
    // The check runs after each digit, so v stays at most UINT32_MAX before it is multiplied and
    // cannot overflow 64 bits.
    if (v > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::string> exe_base_name(const std::string& dir) {
  char buf[4096];
  ssize_t n = readlink((dir + "/exe").c_str(), buf, sizeof buf);
  // readlink does not add a terminator; a result that fills the whole buffer may have been cut, so
  // it is rejected.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return std::nullopt;
  std::string_view path(buf, static_cast<size_t>(n));
  constexpr std::string_view kDeleted = " (deleted)";  // the binary was replaced while running
  // For example, "/usr/bin/foo (deleted)" gives "foo" once the suffix and the folders are removed.
  if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
  auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path);
}

std::optional<std::string> command_name(const std::string& dir) {
  std::ifstream in(dir + "/comm");
  std::string name;
  // getline drops the trailing newline; an unreadable or empty file gives nothing.
  if (!std::getline(in, name)) return std::nullopt;
  return name;
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> entries;
  DIR* proc = opendir("/proc");
  if (!proc) return entries;
  while (dirent* e = readdir(proc)) {
    auto pid = parse_pid(e->d_name);
    if (!pid) continue;
    std::string dir = std::string("/proc/") + e->d_name;
    auto name = exe_base_name(dir);
    if (!name) name = command_name(dir);
    if (!name) continue;  // ended while we looked
    entries.push_back({*pid, std::move(*name)});
  }
  closedir(proc);
  // readdir returns entries in no set order, so they are sorted by id here.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return entries;
}

}  // namespace lanvora::platform
