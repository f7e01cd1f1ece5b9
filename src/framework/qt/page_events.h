#pragma once
// Events that the tray and menu operations send to the page that owns a tray icon or a menu.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

class QMenu;

namespace lanvora::framework {

class AppImpl;

// A click on a tray icon: { id, rid, type, button, buttonState, position }.
inline constexpr const char* kTrayEvent = "lanvora://tray-event";
// A click on a menu item: the item's id.
inline constexpr const char* kMenuEvent = "lanvora://menu-event";

void send_page_event(AppImpl& app, const std::string& label, const std::string& event, const nlohmann::json& payload);

// The window whose page receives the clicks of a menu (and of its sub-menus).
void set_menu_owner(QMenu* menu, const std::string& label);
std::string menu_owner(const QMenu* menu);

// Sees every page event before it is delivered (tests have no page to deliver to).
using PageEventObserver =
    std::function<void(const std::string& label, const std::string& event, const nlohmann::json& payload)>;
void set_page_event_observer(PageEventObserver observer);

}  // namespace lanvora::framework
