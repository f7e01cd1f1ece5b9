// The core group `webview`: windows opened by the interface, each with one web view.
#include <regex>

#include "framework/qt/app_impl.h"
#include "framework/qt/operations.h"
#include "framework/qt/web_window.h"

namespace lanvora::framework {
namespace {

// Labels are plain names, so they can be matched exactly by the permission check.
bool valid_label(const std::string& label) {
  // Letters, digits and _ / : - only, at least one character: "main" and "settings/about" pass,
  // "my window" and "" fail.
  static const std::regex pattern("^[A-Za-z0-9_/:-]+$");
  return std::regex_match(label, pattern);
}

// An address inside the embedded interface: "#/route", "index.html#/route", "/path". Addresses
// of other origins never load in a window of the program.
std::optional<std::string> interface_url(const std::string& url) {
  if (url.empty()) return std::string("index.html");
  if (url.find("://") != std::string::npos || url.rfind("//", 0) == 0) return std::nullopt;
  if (url.front() == '#') return "index.html" + url;
  std::string u = url;
  while (!u.empty() && u.front() == '/') u.erase(u.begin());
  if (u.empty() || u.front() == '#') return "index.html" + u;
  return u;
}

// Missing options take the defaults below: 800×600, resizable, decorated, visible and focused, not
// transparent or on top.
WindowConfig window_options(const std::string& label, const nlohmann::json& o) {
  WindowConfig c;
  c.label = label;
  c.title = arg_string(o, "title").value_or("");
  c.width = arg_number(o, "width").value_or(800);
  c.height = arg_number(o, "height").value_or(600);
  c.min_width = arg_number(o, "minWidth");
  c.min_height = arg_number(o, "minHeight");
  c.max_width = arg_number(o, "maxWidth");
  c.max_height = arg_number(o, "maxHeight");
  c.x = arg_number(o, "x");
  c.y = arg_number(o, "y");
  c.resizable = arg_bool(o, "resizable").value_or(true);
  c.closable = arg_bool(o, "closable").value_or(true);
  c.decorations = arg_bool(o, "decorations").value_or(true);
  c.maximizable = arg_bool(o, "maximizable").value_or(true);
  c.minimizable = arg_bool(o, "minimizable").value_or(true);
  c.transparent = arg_bool(o, "transparent").value_or(false);
  c.always_on_bottom = arg_bool(o, "alwaysOnBottom").value_or(false);
  c.always_on_top = arg_bool(o, "alwaysOnTop").value_or(false);
  c.skip_taskbar = arg_bool(o, "skipTaskbar").value_or(false);
  c.visible = arg_bool(o, "visible").value_or(true);
  c.focus = arg_bool(o, "focus").value_or(true);
  c.drag_drop = arg_bool(o, "dragDropEnabled").value_or(true);
  c.parent = arg_string(o, "parent").value_or("");
  // A title bar without a title: the window manager draws the bar, the title stays empty.
  if (arg_bool(o, "hiddenTitle").value_or(false)) c.title.clear();
  return c;
}

}  // namespace

void register_webview_operations(AppImpl& app) {
  app.registry().add("webview:create_webview_window", [&app](PluginCall& call) {
    auto label = arg_string(call.args, "label");
    // The label is checked before anything else, so an invalid one is refused whatever the options
    // say.
    if (!label || !valid_label(*label)) return call.responder.reject("invalid window label");
    const nlohmann::json& options = arg_value(call.args, "options");
    auto url = interface_url(arg_string(options, "url").value_or(""));
    if (!url) return call.responder.reject("a window of the program only shows the program's own pages");
    WindowConfig config = window_options(*label, options);
    config.url = *url;
    // A parent is only checked when one is given. An unknown parent fails the call before any
    // window is made.
    if (!config.parent.empty() && !app.find(config.parent))
      return call.responder.reject("window not found: " + config.parent);
    // Errors from create_window, such as a label already taken, go back to the caller as the
    // rejection text.
    if (auto err = app.create_window(config)) return call.responder.reject(*err);
    call.responder.resolve(nullptr);
  });
  // Each window holds exactly one view, so adding another view is always refused.
  app.registry().add("webview:create_webview", [](PluginCall& c) {
    c.responder.reject("a window holds one web view; use webview:create_webview_window");
  });
  app.registry().add("webview:get_all_webviews", [&app](PluginCall& c) {
    nlohmann::json list = nlohmann::json::array();
    // Each window is listed as a view whose own label and window label are the same.
    for (const auto& l : app.window_labels()) list.push_back({{"label", l}, {"windowLabel", l}});
    c.responder.resolve(list);
  });
  auto on_view = [&app](const std::string& name, std::function<void(PluginCall&, WebWindow&)> op) {
    app.registry().add("webview:" + name, [&app, op](PluginCall& c) {
      // The view is found through its window's label, since the two are one.
      WebWindow* w = app.find(target_label(c));
      if (!w) return c.responder.reject("webview not found: " + target_label(c));
      op(c, *w);
    });
  };
  on_view("webview_close", [&app](PluginCall& c, WebWindow& w) { app.destroy_window(w.label()); c.responder.resolve(nullptr); });
  on_view("webview_hide", [](PluginCall& c, WebWindow& w) { w.hide(); c.responder.resolve(nullptr); });
  on_view("webview_show", [](PluginCall& c, WebWindow& w) { w.show(); c.responder.resolve(nullptr); });
  on_view("webview_size", [](PluginCall& c, WebWindow& w) {
    const double f = w.devicePixelRatioF();
    // Physical size is the logical size times the window's pixel ratio, unrounded: 800 at 1.25
    // gives 1000.
    c.responder.resolve({{"width", w.width() * f}, {"height", w.height() * f}});
  });
  // The view fills its window with zero margins, so its position within the window is answered as
  // the origin.
  on_view("webview_position", [](PluginCall& c, WebWindow&) { c.responder.resolve({{"x", 0}, {"y", 0}}); });
  on_view("set_webview_size", [](PluginCall& c, WebWindow&) { c.responder.resolve(nullptr); });
  on_view("set_webview_position", [](PluginCall& c, WebWindow&) { c.responder.resolve(nullptr); });
  on_view("internal_toggle_devtools", [](PluginCall& c, WebWindow&) { c.responder.resolve(nullptr); });
}

}  // namespace lanvora::framework
