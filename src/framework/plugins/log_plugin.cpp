/*
 * Registers log:log, which checks for an integer level from 1 to 5 and a string message, maps the
 * level onto the log's reversed scale, and writes the record under a webview target before
 * answering null.
 */
#include "framework/plugins/log_plugin.h"

#include "framework/log.h"
#include "framework/plugins/plugin_util.h"

namespace lanvora::framework::plugins {

void register_log_plugin(PluginRegistry& registry, const PluginEnv&) {
  registry.add("log:log", [](PluginCall& call) {
    const auto& args = call.args;
    // Arguments that are not an object give end() and are refused as an invalid level.
    auto level = args.is_object() ? args.find("level") : args.end();
    if (level == args.end() || !level->is_number_integer() || level->get<int>() < 1 || level->get<int>() > 5) {
      call.responder.reject("invalid log level");
      return;
    }
    auto message = string_arg(args, "message");
    if (!message) {
      call.responder.reject("missing required key message");
      return;
    }
    // The interface counts from trace up, the log from error down.
    const auto lvl = static_cast<log::Level>(6 - level->get<int>());
    const auto location = string_arg(args, "location");
    const std::string target = location && !location->empty() ? "webview:" + *location : "webview";
    log::write(lvl, target, *message);
    call.responder.resolve(nullptr);
  });
}

}  // namespace lanvora::framework::plugins
