/*
 * Holds the blocking core-program helpers: reading the core's version under a deadline, finding a
 * process id by name, and force-stopping a launched core by id. The version query spawns the core
 * with --version and captures its output until the deadline. If the capture fails, the query
 * force-stops the core and answers "".
 */
#include "core_control/process_utils.h"

#include <cerrno>

#include "core_control/app_log.h"
#include "core_control/core_commands.h"
#include "core_control/exe_paths.h"
#include "core_control/text.h"
#include "platform/console.h"
#include "platform/exe_path.h"
#include "platform/files.h"
#include "platform/path_constants.h"
#include "platform/process.h"
#include "util/utf8.h"

namespace lanvora::core_control {

std::string get_core_version_within(std::chrono::milliseconds timeout) {
  // The deadline is fixed before spawning, so the time spent starting the core counts against the
  // timeout.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto path = exe_dir_path(platform::kCoreProgramSuffix);
  std::string error = platform::os_error_text(ENOENT);
  std::optional<platform::Child> child;
  if (path) {
    child = platform::spawn({*path, {"--version"}, platform::Stdio::Null, platform::Stdio::Pipe, platform::Stdio::Pipe},
                            &error);
  }
  if (!child) {
    // No core yet is the normal state of a fresh program folder and of the check before the first
    // installation; only a core that is there and cannot be run is a fault worth a record.
    if (path && !platform::path_exists(*path)) {
      platform::console_line("no core program installed");
      return "";
    }
    app_error(error);
    return "";
  }
  // Cleared so that a capture that fails without writing an error is reported as a timeout.
  error.clear();
  auto captured = platform::capture(*child, deadline, &error);
  if (!captured) {
    platform::force_stop_own_child(child->pid());
    app_error(error.empty() ? "the core program did not answer --version in time" : error);
    return "";
  }
  return trim_white_space(util::from_utf8_lossy(captured->out));
}

std::string get_core_version() { return get_core_version_within(kCoreVersionTimeout); }

std::uint32_t search_pid_by_pname(std::string target_process_name) {
  // Both sides are lowered with the same mapping and compared as a substring, and the first listed
  // process wins; for example, "CORE" finds a process named "mycore".
  std::string target = to_lower(target_process_name);
  for (const auto& process : platform::list_processes()) {
    if (to_lower(process.name).find(target) == std::string::npos) continue;
    platform::console_line("Found process '" + target_process_name + "' with PID: " + std::to_string(process.pid));
    return process.pid;
  }
  return 0;
}

void stop_command(std::uint32_t pid) {
  // Zero stands for no run; a failed start reports pid 0 in its end event.
  if (pid == 0) {
    platform::console_line("child id is 0");
    return;
  }
  auto id = std::to_string(pid);
  if (platform::force_stop_own_child(pid)) {
    platform::console_line("Process " + id + " terminated successfully.");
  } else {
    platform::console_error_line("Failed to terminate process " + id + ".");
  }
}

}  // namespace lanvora::core_control
