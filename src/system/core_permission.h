#pragma once
#include <functional>
#include <string>

namespace lanvora::system {

// How the core's network permission is read and given; tests put stand-ins in.
struct CorePermissionTools {
  std::string program_dirs;                                 // ":"-separated folders holding pkexec and setcap
  std::function<bool(const std::string& core)> has_net_admin;  // whether a start of `core` gets CAP_NET_ADMIN
};

// The system's program folders (LANVORA_GAME_ADMIN_PROGRAM_DIRS in the tests) and libcap's view:
// the launcher runs as root with the capability, or the core file carries it.
CorePermissionTools system_core_permission_tools();

// What became of the core's network permission.
struct CorePermissionOutcome {
  // "present": it has it; "granted": the administrator just gave it; "missing": it lacks it;
  // "absent": no core is installed.
  std::string state;
  // With "missing": "no-pkexec", "no-setcap", "refused" (the administrator's prompt was
  // refused, cancelled or failed), "ineffective" (set, yet a start would not get it), or
  // "asked-before" (this core file was asked for already and is not asked for again).
  std::string reason;
  std::string detail;          // what the refusing or failing program said
  std::string manual_command;  // the one command that gives it by hand
};

// The administrator's command that gives the core at `core` its network permission, the path
// quoted for a POSIX shell.
std::string manual_grant_command(const std::string& core);

// Makes sure the core at `core` gets CAP_NET_ADMIN when started: when it would not, asks the
// administrator through pkexec to run setcap on it, once for each installed core file. `done` is
// called once.
void ensure_core_net_admin(const CorePermissionTools& tools, const std::string& core,
                           std::function<void(CorePermissionOutcome)> done);

}  // namespace lanvora::system
