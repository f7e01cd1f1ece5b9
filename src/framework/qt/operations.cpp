/*
 * Reads typed members out of an operation's JSON arguments and registers the core operation
 * groups. Each helper answers nothing when the arguments are not an object, the key is absent or
 * the member has another type.
 */
#include "framework/qt/operations.h"

#include <cmath>

#include "framework/qt/app_impl.h"

namespace lanvora::framework {

std::optional<std::string> arg_string(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<double> arg_number(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return std::nullopt;
  // Sizes, positions and ids the pages send are far inside this; beyond it a cast would overflow.
  const double v = it->get<double>();
  // Infinite values and magnitudes over 1e9, such as 3e9, give nothing, so the callers' casts to
  // int or uint32 stay in range.
  if (!std::isfinite(v) || std::fabs(v) > 1e9) return std::nullopt;
  return v;
}

std::optional<bool> arg_bool(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

const nlohmann::json& arg_value(const nlohmann::json& args, const char* key) {
  // A static null, so the returned reference stays valid after the call.
  static const nlohmann::json absent;
  if (!args.is_object()) return absent;
  auto it = args.find(key);
  return it == args.end() ? absent : *it;
}

std::string target_label(const PluginCall& call) {
  // A label that is not a string also falls back to the calling window.
  return arg_string(call.args, "label").value_or(call.window_label);
}

void register_qt_operations(AppImpl& app) {
  register_window_operations(app);
  register_webview_operations(app);
  register_event_operations(app);
  register_tray_operations(app);
  register_menu_operations(app);
  register_app_operations(app);
}

}  // namespace lanvora::framework
