/*
 * Assembles the framework's application context from compiled-in constants: the product identity,
 * one window labelled "main", the CLI plug-in settings that declare the autostart flag, the two
 * file servers, the access check and the window icon. show_main_unless_autostarted reads those
 * same "cli" settings back to match argv, so it has to run after build_app_context has filled
 * plugin_settings. content_security_policy supplies the sources that every served document may
 * load from.
 */
#include "app/app_context.h"

#include "framework/application.h"
#include "framework/asset_server.h"
#include "framework/plugins/cli_plugin.h"
#include "app/interface_files.h"
#include "framework/acl/acl.h"
#include "app/capability.h"

extern const unsigned char lanvora_tray_icon_png[];
extern const std::size_t lanvora_tray_icon_png_size;

namespace lanvora::app {

std::string content_security_policy() {
  // The command bridge travels over the web channel, not over the network: it needs no origin.
  return framework::interface_content_security_policy(
      {framework::kAppOrigin, "", std::string(framework::kAssetScheme) + "://localhost"});
}

framework::AppContext build_app_context() {
  framework::AppContext ctx;
  auto& cfg = ctx.config;
  cfg.product_name = kProductName;
  cfg.version = kVersion;
  cfg.identifier = kIdentifier;

  framework::WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = std::string(kProductName) + " " + kVersion;
  // The window opens at its minimum of 340×305 and can only be dragged up to 460×405; with
  // maximizing off, it never leaves these bounds.
  main.width = 340;
  main.height = 305;
  main.min_width = 340;
  main.min_height = 305;
  main.max_width = 460;
  main.max_height = 405;
  main.resizable = true;
  main.maximizable = false;
  main.minimizable = true;
  main.closable = true;
  // The window is created hidden; whether it appears at creation is decided by show_at_creation,
  // set later from argv.
  main.visible = false;
  main.decorations = true;
  main.focus = true;
  main.drag_drop = true;
  cfg.windows.push_back(main);

  cfg.plugin_settings = {
      {"cli",
       {{"description", "lanvora game CLI Plugin"},
        {"args", nlohmann::json::array({{{"name", kAutoStartFlag}, {"description", "lanvora game autostart"}}})}}}};

  ctx.serve_app_file = serve_interface_file;
  ctx.serve_asset_file = serve_asset_file;
  // A fresh check is made for each plug-in environment, and every one of them draws on the single
  // shared capability.
  ctx.access_check_for = [](const framework::PluginEnv& env) {
    return framework::acl::make_access_check(ui_capability(), env);
  };
  ctx.window_icon_png.assign(lanvora_tray_icon_png, lanvora_tray_icon_png + lanvora_tray_icon_png_size);
  return ctx;
}

void show_main_unless_autostarted(framework::AppContext& context, const std::vector<std::string>& argv) {
  // With no "cli" settings an empty object is matched instead, and an absent flag entry falls back
  // to an empty object, so its "value" reads as false and the window is shown.
  const auto settings = context.config.plugin_settings.value("cli", nlohmann::json::object());
  const auto flag = framework::plugins::cli_matches(argv, settings)["args"].value(kAutoStartFlag, nlohmann::json::object());
  const bool autostarted = flag.value("value", false);
  // Only windows labelled "main" change; any other window keeps its own setting.
  for (auto& w : context.config.windows)
    if (w.label == "main") w.show_at_creation = !autostarted;
}

}  // namespace lanvora::app
