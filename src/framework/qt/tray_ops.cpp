// The core group `tray`, and `resources:close` for the tray and menu handles. A page takes an icon
// over with `get_by_id` (the native icon "main") or makes one with `new`; it then addresses it by
// the resource id (`rid`) or by its `id`, and receives the icon's clicks as kTrayEvent. The icon's
// own native handler keeps running beside the page.
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <set>

#include "framework/qt/app_impl.h"
#include "framework/qt/icon_source.h"
#include "framework/qt/operations.h"
#include "framework/qt/page_events.h"
#include "framework/qt/tray_message.h"

namespace lanvora::framework {
namespace {

struct TrayState {
  std::map<std::uint32_t, std::string> ids;   // resource id -> tray id
  std::map<std::string, std::uint32_t> rids;  // tray id -> resource id
  std::map<std::string, std::string> owners;  // tray id -> window whose page took the icon over
  std::set<std::string> followed;             // icons whose clicks are forwarded already
};

std::uint32_t resource_of(AppImpl& app, TrayState& s, const std::string& id) {
  auto it = s.rids.find(id);
  if (it != s.rids.end()) return it->second;
  const std::uint32_t rid = app.next_resource_id();
  s.rids[id] = rid;
  s.ids[rid] = id;
  return rid;
}

nlohmann::json event_json(const std::string& id, std::uint32_t rid, QSystemTrayIcon::ActivationReason reason) {
  const QPoint at = QCursor::pos();
  nlohmann::json e = {{"id", id}, {"rid", rid}, {"position", {{"x", at.x()}, {"y", at.y()}}}};
  switch (reason) {
    // Qt reports a left click once, as it ends: the release.
    case QSystemTrayIcon::Trigger: e.update({{"type", "Click"}, {"button", "Left"}, {"buttonState", "Up"}}); break;
    case QSystemTrayIcon::DoubleClick: e.update({{"type", "DoubleClick"}, {"button", "Left"}}); break;
    case QSystemTrayIcon::MiddleClick: e.update({{"type", "Click"}, {"button", "Middle"}, {"buttonState", "Up"}}); break;
    case QSystemTrayIcon::Context: e.update({{"type", "Click"}, {"button", "Right"}, {"buttonState", "Down"}}); break;
    default: return nullptr;
  }
  return e;
}

// Forwards the icon's clicks to the page that took it over, and opens the menu on a left click
// when the icon asks for that (the right button opens it through the context menu).
void follow(AppImpl& app, const std::shared_ptr<TrayState>& state, const std::string& id) {
  if (!state->followed.insert(id).second) return;
  QSystemTrayIcon* icon = app.trays()[id].icon;
  AppImpl* a = &app;
  QObject::connect(icon, &QSystemTrayIcon::activated, icon, [a, state, id](QSystemTrayIcon::ActivationReason r) {
    auto it = a->trays().find(id);
    if (it == a->trays().end()) return;
    if (r == QSystemTrayIcon::Trigger && it->second.menu_on_left_click && it->second.icon->contextMenu())
      it->second.icon->contextMenu()->popup(QCursor::pos());
    nlohmann::json e = event_json(id, resource_of(*a, *state, id), r);
    if (!e.is_null()) send_page_event(*a, state->owners[id], kTrayEvent, e);
  });
}

using Op = std::function<void(PluginCall&, const std::string& id, AppImpl::Tray&)>;

// Registers an operation on the tray named by `rid` or `id`.
void on_tray(AppImpl& app, const std::shared_ptr<TrayState>& state, const std::string& name, Op op) {
  app.registry().add("tray:" + name, [&app, state, op](PluginCall& c) {
    std::string id;
    if (auto rid = arg_number(c.args, "rid")) {
      auto it = state->ids.find(static_cast<std::uint32_t>(static_cast<std::int64_t>(*rid)));
      if (it != state->ids.end()) id = it->second;
    } else if (auto given = arg_string(c.args, "id")) {
      id = *given;
    }
    auto it = app.trays().find(id);
    if (id.empty() || it == app.trays().end() || !it->second.icon) return c.responder.reject("tray icon not found");
    op(c, id, it->second);
  });
}

// Applies the icon-shaping arguments that `new` and the setters share.
std::optional<std::string> set_icon(AppImpl::Tray& tray, const nlohmann::json& source) {
  if (source.is_null()) {
    tray.icon->setIcon(QIcon());
    return std::nullopt;
  }
  auto icon = icon_from(source);
  if (auto* err = std::get_if<std::string>(&icon)) return *err;
  tray.icon->setIcon(std::get<QIcon>(icon));
  return std::nullopt;
}

std::optional<std::string> set_menu(AppImpl& app, AppImpl::Tray& tray, const nlohmann::json& rid,
                                    const std::string& owner) {
  if (rid.is_null()) {
    tray.icon->setContextMenu(nullptr);
    tray.menu_owner.clear();
    return std::nullopt;
  }
  auto it = rid.is_number() ? app.menus().find(rid.get<std::uint32_t>()) : app.menus().end();
  if (it == app.menus().end() || !it->second) return std::string("menu not found");
  tray.icon->setContextMenu(it->second.data());
  tray.menu_owner = owner;
  set_menu_owner(it->second.data(), owner);
  return std::nullopt;
}

std::string tooltip_of(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

}  // namespace

void register_tray_operations(AppImpl& app) {
  auto state = std::make_shared<TrayState>();

  app.registry().add("tray:get_by_id", [&app, state](PluginCall& c) {
    auto id = arg_string(c.args, "id");
    auto it = id ? app.trays().find(*id) : app.trays().end();
    if (it == app.trays().end() || !it->second.icon) return c.responder.resolve(nullptr);
    state->owners[*id] = c.window_label;
    follow(app, state, *id);
    c.responder.resolve(resource_of(app, *state, *id));
  });

  // { id?, icon?, tooltip?, menu?, menuOnLeftClick? (true) } -> { rid, id }. The icon is made
  // even while no tray host runs: it appears once a panel starts.
  app.registry().add("tray:new", [&app, state](PluginCall& c) {
    std::string id = arg_string(c.args, "id").value_or("");
    if (!id.empty() && app.trays().count(id)) return c.responder.reject("a tray icon with the id `" + id + "` already exists");
    if (id.empty()) id = "tray-" + std::to_string(app.next_resource_id());
    AppImpl::Tray tray;
    note_tray_message_route();
    tray.icon = new QSystemTrayIcon(&app);
    tray.menu_on_left_click = arg_bool(c.args, "menuOnLeftClick").value_or(true);
    std::optional<std::string> err;
    if (c.args.contains("icon")) err = set_icon(tray, arg_value(c.args, "icon"));
    if (!err && c.args.contains("menu")) err = set_menu(app, tray, arg_value(c.args, "menu"), c.window_label);
    if (err) {
      delete tray.icon;
      return c.responder.reject(*err);
    }
    if (c.args.contains("tooltip")) tray.icon->setToolTip(QString::fromStdString(tooltip_of(arg_value(c.args, "tooltip"))));
    app.trays()[id] = tray;
    state->owners[id] = c.window_label;
    follow(app, state, id);
    app.trays()[id].icon->show();
    c.responder.resolve({{"rid", resource_of(app, *state, id)}, {"id", id}});
  });

  // Whether a tray host (a panel that shows the icons) runs now: asked live, since a panel may
  // start or end while the program runs. Without one an icon exists but cannot be seen or clicked.
  app.registry().add("tray:host_available",
                     [](PluginCall& c) { c.responder.resolve(QSystemTrayIcon::isSystemTrayAvailable()); });

  app.registry().add("tray:remove_by_id", [&app, state](PluginCall& c) {
    auto id = arg_string(c.args, "id");
    auto it = id ? app.trays().find(*id) : app.trays().end();
    if (it != app.trays().end()) {
      if (it->second.icon) {
        it->second.icon->hide();
        it->second.icon->deleteLater();
      }
      app.trays().erase(it);
      state->owners.erase(*id);
      state->followed.erase(*id);
    }
    c.responder.resolve(nullptr);
  });

  auto done = [](PluginCall& c) { c.responder.resolve(nullptr); };
  on_tray(app, state, "set_tooltip", [done](PluginCall& c, const std::string&, AppImpl::Tray& t) {
    t.icon->setToolTip(QString::fromStdString(tooltip_of(arg_value(c.args, "tooltip"))));
    done(c);
  });
  on_tray(app, state, "set_icon", [done](PluginCall& c, const std::string&, AppImpl::Tray& t) {
    if (auto err = set_icon(t, arg_value(c.args, "icon"))) return c.responder.reject(*err);
    done(c);
  });
  on_tray(app, state, "set_menu", [&app, done](PluginCall& c, const std::string&, AppImpl::Tray& t) {
    if (auto err = set_menu(app, t, arg_value(c.args, "menu"), c.window_label))
      return c.responder.reject(*err);
    done(c);
  });
  on_tray(app, state, "set_show_menu_on_left_click", [done](PluginCall& c, const std::string&, AppImpl::Tray& t) {
    auto on = arg_bool(c.args, "onLeft");
    if (!on) return c.responder.reject("invalid args `onLeft` for command `tray:set_show_menu_on_left_click`");
    t.menu_on_left_click = *on;
    done(c);
  });
  on_tray(app, state, "set_visible", [done](PluginCall& c, const std::string&, AppImpl::Tray& t) {
    t.icon->setVisible(arg_bool(c.args, "visible").value_or(true));
    done(c);
  });
  // { title, message }: a notification beside the icon, which desktops show as one of theirs (the
  // toolkit's balloon where they have no notification service). Answers whether it could be shown:
  // without a tray host there is nothing to show it beside.
  on_tray(app, state, "show_message", [](PluginCall& c, const std::string&, AppImpl::Tray& t) {
    const QString title = QString::fromStdString(arg_string(c.args, "title").value_or(""));
    const QString message = QString::fromStdString(arg_string(c.args, "message").value_or(""));
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !t.icon->isVisible()) return c.responder.resolve(false);
    t.icon->showMessage(title, tray_message_body(message), QSystemTrayIcon::Information);
    c.responder.resolve(true);
  });
  // Titles beside the icon, template icons and the icon's temporary folder are other desktops'.
  for (const char* name : {"set_title", "set_icon_as_template", "set_temp_dir_path"})
    on_tray(app, state, name, [done](PluginCall& c, const std::string&, AppImpl::Tray&) { done(c); });

  // Drops a handle. A menu is deleted unless a tray icon still shows it; a tray icon stays (it is
  // removed by id), since the native side registered "main" for the whole run.
  app.registry().add("resources:close", [&app, state](PluginCall& c) {
    auto rid = arg_number(c.args, "rid");
    if (!rid) return c.responder.reject("invalid args `rid` for command `resources:close`");
    const auto r = static_cast<std::uint32_t>(static_cast<std::int64_t>(*rid));
    if (auto m = app.menus().find(r); m != app.menus().end()) {
      QMenu* menu = m->second.data();
      app.menus().erase(m);
      bool shown = false;
      for (auto& [id, t] : app.trays()) shown = shown || (t.icon && t.icon->contextMenu() == menu);
      if (menu && !shown) menu->deleteLater();
    } else if (auto t = state->ids.find(r); t != state->ids.end()) {
      state->rids.erase(t->second);
      state->ids.erase(t);
    }
    c.responder.resolve(nullptr);
  });
}

}  // namespace lanvora::framework
