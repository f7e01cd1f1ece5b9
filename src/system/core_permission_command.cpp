#include "core_control/exe_paths.h"
#include "platform/path_constants.h"
#include "system/core_permission.h"
#include "system/system_commands.h"

namespace lanvora::system {

namespace {

nlohmann::json outcome_json(const CorePermissionOutcome& o) {
  return {{"state", o.state}, {"reason", o.reason}, {"detail", o.detail}, {"command", o.manual_command}};
}

}  // namespace

void ensure_core_permission(std::function<void(nlohmann::json)> done) {
  auto core = core_control::exe_dir_path(platform::kCoreProgramSuffix);
  if (!core) {
    done(outcome_json({"absent", "", "", ""}));
    return;
  }
  ensure_core_net_admin(system_core_permission_tools(), *core,
                        [done](CorePermissionOutcome o) { done(outcome_json(o)); });
}

}  // namespace lanvora::system
