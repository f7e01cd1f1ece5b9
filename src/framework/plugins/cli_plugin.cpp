/*
 * Matches the process arguments against the flags declared in the plug-in's settings and serves
 * that one result through a registered operation. Declared entries that are not objects with a
 * string name are skipped.
 */
#include "framework/plugins/cli_plugin.h"

namespace lanvora::framework::plugins {

nlohmann::json cli_matches(const std::vector<std::string>& argv, const nlohmann::json& settings) {
  nlohmann::json args = nlohmann::json::object();
  if (auto declared = settings.find("args"); declared != settings.end() && declared->is_array()) {
    for (const auto& arg : *declared) {
      if (!arg.is_object() || !arg.contains("name") || !arg["name"].is_string()) continue;
      const std::string name = arg["name"].get<std::string>();
      const std::string flag = "--" + name;
      int count = 0;
      // Index 0 is the program itself. For example, argv {prog, --fast, --fast} gives fast {value:
      // true, occurrences: 2}, while a "--fast" that appears after "--" is not counted.
      for (std::size_t i = 1; i < argv.size(); ++i) {
        if (argv[i] == "--") break;  // what follows is not an option
        if (argv[i] == flag) ++count;
      }
      args[name] = {{"value", count > 0}, {"occurrences", count}};
    }
  }
  return {{"args", args}, {"subcommand", nullptr}};
}

void register_cli_plugin(PluginRegistry& registry, const PluginEnv& env, const nlohmann::json& settings) {
  // The match is computed once, at registration, so every call answers the same JSON whatever its
  // arguments.
  registry.add("cli:cli_matches", [matches = cli_matches(env.argv, settings)](PluginCall& call) {
    call.responder.resolve(matches);
  });
}

}  // namespace lanvora::framework::plugins
