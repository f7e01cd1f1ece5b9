#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/plugin.h"

namespace lanvora::framework {

class AppImpl;

// Registers the framework's core groups (window, webview, event, tray, menu, app); the dialog
// and clipboard groups come with their plug-ins (qt_plugins.h).
void register_qt_operations(AppImpl& app);

void register_window_operations(AppImpl& app);
void register_webview_operations(AppImpl& app);
void register_event_operations(AppImpl& app);
void register_tray_operations(AppImpl& app);
void register_menu_operations(AppImpl& app);
void register_dialog_operations(AppImpl& app);
void register_clipboard_operations(AppImpl& app);
void register_app_operations(AppImpl& app);

// Argument helpers of the operations: a member of the call's object, if it has that type.
std::optional<std::string> arg_string(const nlohmann::json& args, const char* key);
std::optional<double> arg_number(const nlohmann::json& args, const char* key);
std::optional<bool> arg_bool(const nlohmann::json& args, const char* key);
// The member itself, of any type; null when it is absent or the arguments are not an object.
const nlohmann::json& arg_value(const nlohmann::json& args, const char* key);
// The window an operation acts on: `label` when given, else the calling window.
std::string target_label(const PluginCall& call);

}  // namespace lanvora::framework
