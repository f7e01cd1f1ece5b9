#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/plugin.h"

namespace lanvora::framework {

struct AssetTable;

// One window as the configuration (or the interface) declares it.
struct WindowConfig {
  std::string label;
  std::string url = "index.html";  // address inside the embedded interface (may hold "#/route")
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;  // none: centred
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  // A hidden window the framework shows as it is created, so it paints as its page arrives (a
  // hidden view does not paint at all), on the background its page had when last shown or hidden.
  bool show_at_creation = false;
  bool decorations = true;
  bool focus = true;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool drag_drop = true;
  std::string parent;  // label of the owning window; a child closes with it
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  nlohmann::json plugin_settings = nlohmann::json::object();  // by plug-in name
};

// A file answered by one of the custom schemes.
struct ServedFile {
  std::string bytes;
  std::string mime;
};
using ServeFn = std::function<std::optional<ServedFile>(const std::string& path)>;

// Everything the framework needs to run the application; built once, read-only afterwards.
struct AppContext {
  AppConfig config;
  const AssetTable* assets = nullptr;
  // The permission check of plug-in operations, made once the plug-ins' environment is known.
  std::function<AccessCheck(const PluginEnv&)> access_check_for;
  ServeFn serve_app_file;    // the embedded interface, by URL path
  ServeFn serve_asset_file;  // the asset protocol: local files by their encoded address path
  std::vector<unsigned char> window_icon_png;  // given to every window; may be empty
};

}  // namespace lanvora::framework
