#pragma once
#include <nlohmann/json.hpp>

#include "framework/plugin.h"

namespace lanvora::framework::plugins {

// cli:cli_matches {} answers the program's arguments matched against the declared flags:
// { args: { <name>: { value: bool, occurrences: n } }, subcommand: null }. `settings` is the
// plug-in's configuration: { description, args: [ { name, description } ] }; every declared
// argument is a flag given as "--<name>". Other arguments of the process are ignored.
void register_cli_plugin(PluginRegistry& registry, const PluginEnv& env, const nlohmann::json& settings);

nlohmann::json cli_matches(const std::vector<std::string>& argv, const nlohmann::json& settings);

}  // namespace lanvora::framework::plugins
