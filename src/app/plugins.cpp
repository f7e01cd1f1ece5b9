/*
 * Registers the program's plug-ins with the application builder, in the order they are added. Most
 * of them only put their operations into the registry at set-up. The command-line plug-in also
 * reads its own entry of the configuration's plug-in settings.
 */
#include "app/plugins.h"

#include "framework/plugins/cli_plugin.h"
#include "framework/plugins/fs_plugin.h"
#include "framework/plugins/path_plugin.h"
#include "framework/plugins/secret_plugin.h"
#include "framework/plugins/shell_plugin.h"
#include "framework/qt/qt_plugins.h"
#include "framework/single_instance.h"
#include "framework/window_state.h"
#include "app/tray_callbacks.h"

namespace lanvora::app {
namespace {

using framework::App;
using framework::Plugin;

// A plug-in whose set-up only registers its operations.
Plugin operations(std::string name, void (*add)(framework::PluginRegistry&, const framework::PluginEnv&)) {
  // The function pointer is captured by value. The set-up always answers no error, so a plug-in
  // made here cannot stop the start.
  return Plugin{std::move(name), [add](App& app) -> std::optional<std::string> {
    add(app.registry(), app.env());
    return std::nullopt;
  }, {}};
}

}  // namespace

void register_plugins(framework::AppBuilder& builder) {
  builder.plugin(framework::dialog_plugin());
  builder.plugin(Plugin{"cli", [](App& app) -> std::optional<std::string> {
    // With no "cli" entry in the plug-in settings, an empty JSON object is passed instead.
    framework::plugins::register_cli_plugin(app.registry(), app.env(), app.context().config.plugin_settings.value("cli", nlohmann::json::object()));
    return std::nullopt;
  }, {}});
  builder.plugin(framework::window_state_plugin(framework::kStateSize));
  builder.plugin(framework::clipboard_plugin());
  builder.plugin(operations("fs", framework::plugins::register_fs_plugin));
  builder.plugin(operations("shell", framework::plugins::register_shell_plugin));
  // A later start of the program is handed to on_second_instance.
  builder.plugin(framework::single_instance_plugin(on_second_instance));
  // Not platform plug-ins of the set above: the path group of the framework's core and the key of
  // the room-password protection.
  builder.plugin(operations("path", framework::plugins::register_path_plugin));
  builder.plugin(operations("secret", framework::plugins::register_secret_plugin));
}

}  // namespace lanvora::app
