#pragma once
#include "framework/plugin.h"

namespace lanvora::framework::plugins {

// log:log { level, message, location? } forwards a record of the interface to the log, where
// the installed level filter applies. Levels as the interface numbers them: trace 1, debug 2,
// info 3, warn 4, error 5. The record's target is "webview", followed by ":" and the location
// when one is given.
void register_log_plugin(PluginRegistry& registry, const PluginEnv& env);

}  // namespace lanvora::framework::plugins
