// INTERIM: allows the few operations of the start page until the grant lands.
#include "lib/ui_capability_check.h"

#include <set>

namespace lanvora::app {

framework::AccessCheck ui_capability_check() {
  return [](const framework::PluginCall& call) -> std::optional<std::string> {
    static const std::set<std::string> allowed = {"cli:cli_matches", "window:show", "window:unminimize",
                                                  "window:set_focus", "window:hide", "window:is_visible"};
    if (allowed.count(call.operation)) return std::nullopt;
    return "Command " + call.operation + " not allowed by ACL";
  };
}

}  // namespace lanvora::app
