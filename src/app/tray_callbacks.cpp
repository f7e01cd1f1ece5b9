/*
 * Callbacks that bring the window named main forward, from a tray click or from a later start of
 * the program.
 */
#include "app/tray_callbacks.h"

namespace lanvora::app {

void show_main_window(framework::App& app) {
  // Nothing happens when no such window exists.
  if (!app.has_window("main")) return;
  app.show_window("main");
  app.unminimize_window("main");
  app.focus_window("main");
}

void on_tray_icon_event(framework::App& app, const framework::TrayEvent& event) {
  using framework::TrayEvent;
  if (event.kind == TrayEvent::Kind::Click && event.button == TrayEvent::Button::Left &&
      event.state == TrayEvent::State::Up)
    show_main_window(app);
}

void on_second_instance(framework::App& app, std::vector<std::string>, std::string) { app.focus_window("main"); }

}  // namespace lanvora::app
