#include "framework/qt/window_ops.h"

namespace lanvora::framework {
namespace {

std::string target_label(const PluginCall& call) {
  if (call.args.is_object() && call.args.contains("label") && call.args["label"].is_string())
    return call.args["label"].get<std::string>();
  return call.window_label;
}

// Registers an operation answering null when `act` finds the window, "window not found" otherwise.
void add_action(App& app, const std::string& name, bool (App::*act)(const std::string&)) {
  app.registry().add("window:" + name, [&app, act](PluginCall& call) {
    const std::string label = target_label(call);
    if ((app.*act)(label))
      call.responder.resolve(nullptr);
    else
      call.responder.reject("window not found: " + label);
  });
}

}  // namespace

void register_window_operations(App& app) {
  add_action(app, "show", &App::show_window);
  add_action(app, "hide", &App::hide_window);
  add_action(app, "unminimize", &App::unminimize_window);
  add_action(app, "set_focus", &App::focus_window);
  add_action(app, "close", &App::close_window);
  app.registry().add("window:is_visible", [&app](PluginCall& call) {
    const std::string label = target_label(call);
    if (auto v = app.is_window_visible(label))
      call.responder.resolve(*v);
    else
      call.responder.reject("window not found: " + label);
  });
}

}  // namespace lanvora::framework
