#pragma once
#include <string>
#include <vector>

#include "framework/application.h"

namespace lanvora::app {

// Brings back the window `main`: show, unminimise, focus; each step whatever the one before did.
void show_main_window(framework::App& app);
// The release of a left click shows the main window; every other tray event is ignored.
void on_tray_icon_event(framework::App& app, const framework::TrayEvent& event);
// A later start of the program only focuses `main` (it neither shows nor unminimises it).
void on_second_instance(framework::App& app, std::vector<std::string> argv, std::string cwd);

}  // namespace lanvora::app
