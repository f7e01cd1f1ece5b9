#pragma once
#include <string>
#include <vector>

#include "framework/app_config.h"

namespace lanvora::app {

inline constexpr const char* kProductName = "lanvora-game";
inline constexpr const char* kVersion = "1.5.2";
inline constexpr const char* kIdentifier = "net.lanvora.game";
inline constexpr const char* kAutoStartFlag = "task-auto-start";

// The compiled-in application configuration with the embedded interface and the permission
// grant. Built once at start-up.
framework::AppContext build_app_context();

// `main` is shown as it is created unless the session's autostart started the program
// (--task-auto-start in `argv`), which keeps it in the tray.
void show_main_unless_autostarted(framework::AppContext& context, const std::vector<std::string>& argv);

// The content-security policy of every served document (the documents' script hashes are
// added to script-src when a document is served).
std::string content_security_policy();

}  // namespace lanvora::app
