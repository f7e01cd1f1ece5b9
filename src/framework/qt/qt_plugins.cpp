/*
 * Wraps a group's register function as a named Plugin whose setup casts the App to AppImpl, runs
 * the registration and never reports an error.
 */
#include "framework/qt/qt_plugins.h"

#include "framework/qt/app_impl.h"
#include "framework/qt/operations.h"

namespace lanvora::framework {
namespace {

Plugin qt_plugin(std::string name, void (*add)(AppImpl&)) {
  return Plugin{std::move(name), [add](App& app) -> std::optional<std::string> {
    add(static_cast<AppImpl&>(app));  // the framework's only App
    return std::nullopt;
  }, {}};
}

}  // namespace

Plugin dialog_plugin() { return qt_plugin("dialog", register_dialog_operations); }
Plugin clipboard_plugin() { return qt_plugin("clipboard", register_clipboard_operations); }

}  // namespace lanvora::framework
