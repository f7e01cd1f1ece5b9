/*
 * Delivers tray and menu events to the page that owns the icon or menu. Each event goes first to
 * an optional process-wide observer, and a menu's owner label is kept as a property on the QMenu.
 */
#include "framework/qt/page_events.h"

#include <QMenu>
#include <QVariant>

#include "framework/qt/app_impl.h"

namespace lanvora::framework {
namespace {

constexpr const char* kOwnerProperty = "lanvora_owner";

PageEventObserver& observer() {
  // Built on first use; until an observer is set, its empty function means no observer.
  static PageEventObserver o;
  return o;
}

}  // namespace

void send_page_event(AppImpl& app, const std::string& label, const std::string& event, const nlohmann::json& payload) {
  if (observer()) observer()(label, event, payload);
  // The observer has already seen the event, even when it has no owner to deliver to.
  if (label.empty()) return;  // nobody took the icon or the menu over
  app.deliver(label, event, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void set_menu_owner(QMenu* menu, const std::string& label) {
  menu->setProperty(kOwnerProperty, QString::fromStdString(label));
}

// A menu never given an owner reads as "", which send_page_event does not deliver.
std::string menu_owner(const QMenu* menu) { return menu->property(kOwnerProperty).toString().toStdString(); }

void set_page_event_observer(PageEventObserver o) { observer() = std::move(o); }

}  // namespace lanvora::framework
