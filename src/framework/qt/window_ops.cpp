// The core group `window`. Sizes and positions given as { width, height } / { x, y } with an
// optional `kind` ("logical", the default, or "physical"); answers are physical pixels.
#include <QGuiApplication>
#include <QScreen>
#include <QCursor>
#include <QWindow>
#include <cmath>

#include "framework/qt/app_impl.h"
#include "framework/qt/operations.h"
#include "framework/qt/web_window.h"

namespace lanvora::framework {
namespace {

using Op = std::function<void(PluginCall&, WebWindow&)>;

// Registers an operation on the target window; a missing window fails the call.
void on_window(AppImpl& app, const std::string& name, Op op) {
  // Every operation registered here first finds its target window. The callback runs only on a
  // window that exists.
  app.registry().add("window:" + name, [&app, op](PluginCall& call) {
    const std::string label = target_label(call);
    WebWindow* w = app.find(label);
    if (!w) {
      call.responder.reject("window not found: " + label);
      return;
    }
    op(call, *w);
  });
}

nlohmann::json physical_size(const WebWindow& w, const QSize& s) {
  const double f = w.devicePixelRatioF();
  // Rounded to the nearest pixel: 801 logical at ratio 1.25 gives 1001.25, answered as 1001.
  return {{"width", std::lround(s.width() * f)}, {"height", std::lround(s.height() * f)}};
}

nlohmann::json physical_point(const WebWindow& w, const QPoint& p) {
  const double f = w.devicePixelRatioF();
  return {{"x", std::lround(p.x() * f)}, {"y", std::lround(p.y() * f)}};
}

// A logical value from a { width, height } or { x, y } argument.
std::optional<std::pair<double, double>> logical_pair(const WebWindow& w, const nlohmann::json& v, const char* a,
                                                      const char* b) {
  // Missing width or height (or x or y) gives nullopt, which callers turn into a rejection.
  if (!v.is_object()) return std::nullopt;
  auto x = arg_number(v, a), y = arg_number(v, b);
  if (!x || !y) return std::nullopt;
  // A physical pair is divided by the window's pixel ratio: { width: 1000, height: 750, kind:
  // "physical" } at 1.25 becomes 800×600. Any other kind counts as logical.
  const double f = arg_string(v, "kind").value_or("logical") == "physical" ? w.devicePixelRatioF() : 1.0;
  return std::make_pair(*x / f, *y / f);
}

// The scale factor is passed in because a screen's ratio can differ from a window's.
nlohmann::json physical_rect(const QRect& r, double f) {
  return {{"position", {{"x", std::lround(r.x() * f)}, {"y", std::lround(r.y() * f)}}},
          {"size", {{"width", std::lround(r.width() * f)}, {"height", std::lround(r.height() * f)}}}};
}

// A screen in physical pixels: its whole geometry, and as `workArea` the part that windows may
// use (without panels and docks).
nlohmann::json monitor_json(const QScreen* s) {
  // A missing screen answers JSON null instead of an object.
  if (!s) return nullptr;
  const double f = s->devicePixelRatio();
  nlohmann::json m = physical_rect(s->geometry(), f);
  m["name"] = s->name().toStdString();
  m["scaleFactor"] = f;
  m["workArea"] = physical_rect(s->availableGeometry(), f);
  return m;
}

}  // namespace

void register_window_operations(AppImpl& app) {
  auto done = [](PluginCall& call) { call.responder.resolve(nullptr); };
  // Show, hide, unminimize, focus, close and destroy go through the application object; minimizing
  // acts on the widget directly.
  on_window(app, "show", [&app, done](PluginCall& c, WebWindow& w) { app.show_window(w.label()); done(c); });
  on_window(app, "hide", [&app, done](PluginCall& c, WebWindow& w) { app.hide_window(w.label()); done(c); });
  on_window(app, "unminimize", [&app, done](PluginCall& c, WebWindow& w) { app.unminimize_window(w.label()); done(c); });
  on_window(app, "minimize", [done](PluginCall& c, WebWindow& w) { w.showMinimized(); done(c); });
  on_window(app, "set_focus", [&app, done](PluginCall& c, WebWindow& w) { app.focus_window(w.label()); done(c); });
  on_window(app, "close", [&app, done](PluginCall& c, WebWindow& w) { app.close_window(w.label()); done(c); });
  on_window(app, "destroy", [&app, done](PluginCall& c, WebWindow& w) { app.destroy_window(w.label()); done(c); });
  on_window(app, "internal_toggle_maximize", [done](PluginCall& c, WebWindow& w) {
    // Only windows built with a maximize button toggle. A non-maximizable or fixed-size window
    // stays as it is, and the call still succeeds.
    if (w.windowFlags() & Qt::WindowMaximizeButtonHint) w.isMaximized() ? w.showNormal() : w.showMaximized();
    done(c);
  });
  on_window(app, "is_visible", [](PluginCall& c, WebWindow& w) { c.responder.resolve(w.isVisible()); });
  on_window(app, "is_minimized", [](PluginCall& c, WebWindow& w) { c.responder.resolve(w.isMinimized()); });
  on_window(app, "is_maximized", [](PluginCall& c, WebWindow& w) { c.responder.resolve(w.isMaximized()); });
  on_window(app, "is_fullscreen", [](PluginCall& c, WebWindow& w) { c.responder.resolve(w.isFullScreen()); });
  on_window(app, "is_focused", [](PluginCall& c, WebWindow& w) { c.responder.resolve(w.isActiveWindow()); });
  on_window(app, "is_enabled", [](PluginCall& c, WebWindow& w) { c.responder.resolve(w.isEnabled()); });
  on_window(app, "is_decorated", [](PluginCall& c, WebWindow& w) {
    c.responder.resolve(!(w.windowFlags() & Qt::FramelessWindowHint));
  });
  on_window(app, "is_resizable", [](PluginCall& c, WebWindow& w) {
    // A fixed size sets minimum and maximum to the same size, so equal bounds read as not
    // resizable.
    c.responder.resolve(w.minimumSize() != w.maximumSize());
  });
  on_window(app, "is_maximizable", [](PluginCall& c, WebWindow& w) {
    c.responder.resolve(bool(w.windowFlags() & Qt::WindowMaximizeButtonHint));
  });
  on_window(app, "is_minimizable", [](PluginCall& c, WebWindow& w) {
    c.responder.resolve(bool(w.windowFlags() & Qt::WindowMinimizeButtonHint));
  });
  on_window(app, "is_closable", [](PluginCall& c, WebWindow& w) {
    c.responder.resolve(bool(w.windowFlags() & Qt::WindowCloseButtonHint));
  });
  on_window(app, "is_always_on_top", [](PluginCall& c, WebWindow& w) {
    c.responder.resolve(bool(w.windowFlags() & Qt::WindowStaysOnTopHint));
  });
  on_window(app, "title", [](PluginCall& c, WebWindow& w) { c.responder.resolve(w.windowTitle().toStdString()); });
  // The answer is "light" whatever the desktop's theme.
  on_window(app, "theme", [](PluginCall& c, WebWindow&) { c.responder.resolve("light"); });
  on_window(app, "scale_factor", [](PluginCall& c, WebWindow& w) { c.responder.resolve(w.devicePixelRatioF()); });
  // The inner size is the client area without the frame; outer_size adds the window manager's
  // frame.
  on_window(app, "inner_size", [](PluginCall& c, WebWindow& w) { c.responder.resolve(physical_size(w, w.size())); });
  on_window(app, "outer_size", [](PluginCall& c, WebWindow& w) {
    c.responder.resolve(physical_size(w, w.frameGeometry().size()));
  });
  on_window(app, "inner_position", [](PluginCall& c, WebWindow& w) {
    // geometry() starts inside the frame; frameGeometry() below starts at the frame's corner.
    c.responder.resolve(physical_point(w, w.geometry().topLeft()));
  });
  on_window(app, "outer_position", [](PluginCall& c, WebWindow& w) {
    c.responder.resolve(physical_point(w, w.frameGeometry().topLeft()));
  });
  on_window(app, "set_size", [done](PluginCall& c, WebWindow& w) {
    auto size = logical_pair(w, arg_value(c.args, "size"), "width", "height");
    if (!size) return c.responder.reject("invalid size");
    // The logical values are rounded to whole pixels before resizing: 800.4 becomes 800.
    w.resize(static_cast<int>(std::lround(size->first)), static_cast<int>(std::lround(size->second)));
    done(c);
  });
  on_window(app, "set_position", [done](PluginCall& c, WebWindow& w) {
    auto pos = logical_pair(w, arg_value(c.args, "position"), "x", "y");
    if (!pos) return c.responder.reject("invalid position");
    w.move(static_cast<int>(std::lround(pos->first)), static_cast<int>(std::lround(pos->second)));
    done(c);
  });
  // The screen that currently holds most of the window, or null when it has none.
  on_window(app, "current_monitor", [](PluginCall& c, WebWindow& w) { c.responder.resolve(monitor_json(w.screen())); });
  app.registry().add("window:primary_monitor", [](PluginCall& c) {
    c.responder.resolve(monitor_json(QGuiApplication::primaryScreen()));
  });
  app.registry().add("window:available_monitors", [](PluginCall& c) {
    nlohmann::json list = nlohmann::json::array();
    for (QScreen* s : QGuiApplication::screens()) list.push_back(monitor_json(s));
    c.responder.resolve(list);
  });
  app.registry().add("window:monitor_from_point", [](PluginCall& c) {
    auto x = arg_number(c.args, "x"), y = arg_number(c.args, "y");
    // Both coordinates are required and truncated to int. A point on no screen answers null.
    QScreen* s = x && y ? QGuiApplication::screenAt(QPoint(int(*x), int(*y))) : nullptr;
    c.responder.resolve(monitor_json(s));
  });
  app.registry().add("window:cursor_position", [](PluginCall& c) {
    // The cursor position is returned in the toolkit's logical coordinates, without the
    // pixel-ratio scaling the other answers use.
    QPoint p = QCursor::pos();
    c.responder.resolve({{"x", p.x()}, {"y", p.y()}});
  });
  app.registry().add("window:get_all_windows", [&app](PluginCall& c) { c.responder.resolve(app.window_labels()); });
  // Windows only come from the webview group, so this always refuses.
  app.registry().add("window:create", [](PluginCall& c) {
    c.responder.reject("windows are created with webview:create_webview_window");
  });
}

}  // namespace lanvora::framework
