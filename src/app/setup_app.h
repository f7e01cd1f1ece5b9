#pragma once
#include <optional>
#include <string>

#include "framework/application.h"
#include "framework/log.h"

namespace lanvora::app {

// The log plug-in's settings: standard output, the application log folder and lanvora/guiLogs
// beside the executable; files "lanvora-game.log" of at most 50000 bytes at start-up; level error.
// Nothing when the executable's folder is unknown (no log would be written at the file-system root).
std::optional<framework::log::Settings> log_settings(const std::string& identifier);

// The setup hook: log targets, then the tray icon "main".
std::optional<std::string> setup_app(framework::App& app);

}  // namespace lanvora::app
