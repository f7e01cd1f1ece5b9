/*
 * Prepares the application at start-up. Log settings are built from the executable's folder and
 * the user log folder. The logger is then installed and its plug-in registered, and the tray icon
 * is created from an embedded PNG.
 */
#include "app/setup_app.h"

#include "core_control/exe_paths.h"
#include "framework/plugins/log_plugin.h"
#include "app/app_context.h"
#include "app/tray_callbacks.h"
#include "platform/path_constants.h"
#include "platform/user_dirs.h"

extern const unsigned char lanvora_tray_icon_png[];
extern const std::size_t lanvora_tray_icon_png_size;

namespace lanvora::app {

std::optional<framework::log::Settings> log_settings(const std::string& identifier) {
  auto gui_logs = core_control::exe_dir_path(platform::kGuiLogsFolderSuffix);
  if (!gui_logs) return std::nullopt;
  framework::log::Settings s;
  s.targets = {{framework::log::Target::Kind::Stdout, ""},
               {framework::log::Target::Kind::LogDir, ""},
               {framework::log::Target::Kind::Folder, *gui_logs}};
  s.file_name = kProductName;
  s.max_file_size = 50000;
  s.level = framework::log::Level::Error;
  s.log_dir = platform::user_log_dir(identifier);
  return s;
}

std::optional<std::string> setup_app(framework::App& app) {
  auto settings = log_settings(app.env().identifier);
  // Without the executable's folder no settings exist, so set-up fails before any logging or tray.
  if (!settings) return std::string("the executable's folder is unknown, so the log folder cannot be made");
  if (auto err = framework::log::install(*settings)) return err;
  framework::plugins::register_log_plugin(app.registry(), app.env());

  framework::TrayOptions tray;
  tray.id = "main";
  tray.menu_on_left_click = false;
  tray.on_event = on_tray_icon_event;
  tray.png.assign(lanvora_tray_icon_png, lanvora_tray_icon_png + lanvora_tray_icon_png_size);
  // The tray's result is set-up's result, so a failure to create the tray is reported as the
  // set-up error.
  return app.create_tray(std::move(tray));
}

}  // namespace lanvora::app
