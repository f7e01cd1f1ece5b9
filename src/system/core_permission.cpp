#include "system/core_permission.h"

#include <sys/stat.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/file_capabilities.h"
#include "platform/files.h"
#include "platform/process_capture.h"
#include "system/admin_run.h"

namespace lanvora::system {
namespace {

// One installed core file: an update writes a new one, which is asked for afresh.
using FileIdentity = std::tuple<std::string, dev_t, ino_t, std::int64_t, std::int64_t>;

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{path, st.st_dev, st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// The core files the administrator was asked for in this run of the launcher.
std::mutex asked_mutex;
std::set<FileIdentity> asked;

// True the first time for `file`.
bool first_ask(const FileIdentity& file) {
  std::lock_guard lock(asked_mutex);
  return asked.insert(file).second;
}

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

CorePermissionTools system_core_permission_tools() {
  return {platform::env_value("LANVORA_GAME_ADMIN_PROGRAM_DIRS").value_or(kSystemProgramDirs),
          [](const std::string& core) {
            return platform::runs_with_net_admin() || platform::file_grants_net_admin(core);
          }};
}

std::string manual_grant_command(const std::string& core) {
  return "sudo setcap cap_net_admin+ep " + shell_quoted(core);
}

void ensure_core_net_admin(const CorePermissionTools& tools, const std::string& core,
                           std::function<void(CorePermissionOutcome)> done) {
  auto file = identity_of(core);
  if (!file) return done({"absent", "", "", ""});
  if (tools.has_net_admin(core)) return done({"present", "", "", ""});
  auto missing = [core](std::string reason, std::string detail = "") {
    return CorePermissionOutcome{"missing", std::move(reason), std::move(detail), manual_grant_command(core)};
  };
  if (!platform::find_program_in("pkexec", tools.program_dirs)) return done(missing("no-pkexec"));
  auto setcap = platform::find_program_in("setcap", tools.program_dirs);
  if (!setcap) return done(missing("no-setcap"));
  if (!first_ask(*file)) return done(missing("asked-before"));
  run_as_administrator(tools.program_dirs, {*setcap, "cap_net_admin+ep", core},
                       [tools, core, done, missing](std::string error) {
                         if (!error.empty()) return done(missing("refused", error));
                         // A file system without extended attributes, or mounted nosuid, keeps none.
                         if (!tools.has_net_admin(core)) return done(missing("ineffective"));
                         done({"granted", "", "", ""});
                       });
}

}  // namespace lanvora::system
