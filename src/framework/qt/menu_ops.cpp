// The core group `menu`: menus the interface builds (the tray menu among them). A menu is known by
// its resource id, its items by their ids; { rid } alone addresses the menu itself. Item forms:
// { id?, text, enabled?, checked?, accelerator?, icon? }, { id?, text, items: [...] } for a
// sub-menu, and { item: "Separator" }. A click on an item sends its id to the menu's owner page.
#include <QAction>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>

#include "framework/qt/app_impl.h"
#include "framework/qt/icon_source.h"
#include "framework/qt/operations.h"
#include "framework/qt/page_events.h"
#include "framework/qt/web_window.h"

namespace lanvora::framework {
namespace {

// Dynamic property that carries an item's id on its QAction and a menu's id on its QMenu.
constexpr const char* kIdProperty = "lanvora_id";

// Qt reads "&" as a mnemonic marker; the interface's texts are shown as written.
QString shown(const std::string& text) { return QString::fromStdString(text).replace("&", "&&"); }
// Reverses `shown`, so a text set as "A&B" reads back as "A&B".
std::string unshown(const QString& text) { return QString(text).replace("&&", "&").toStdString(); }

// An action that never got the property reads as the empty id.
std::string item_id(const QAction* a) { return a->property(kIdProperty).toString().toStdString(); }

// Walks up the parent chain and keeps the outermost QMenu; items and sub-menus are parented to the
// menu they were built in, so this reaches the menu made by menu:new, the one that carries the
// owner.
QMenu* top_menu(QObject* o) {
  QMenu* top = nullptr;
  for (; o; o = o->parent())
    if (auto* m = qobject_cast<QMenu*>(o)) top = m;
  return top;
}

nlohmann::json item_json(const QAction* a) {
  // Checked in this order: separator, then sub-menu, then check item; anything else is "Normal".
  std::string kind = a->isSeparator() ? "Separator" : a->menu() ? "Submenu" : a->isCheckable() ? "Check" : "Normal";
  nlohmann::json j = {{"id", item_id(a)}, {"kind", kind}};
  // A separator reports only its id and kind.
  if (a->isSeparator()) return j;
  j["text"] = unshown(a->text());
  j["enabled"] = a->isEnabled();
  if (a->isCheckable()) j["checked"] = a->isChecked();
  if (!a->shortcut().isEmpty()) j["accelerator"] = a->shortcut().toString().toStdString();
  return j;
}

// The action with the id anywhere in the menu, sub-menus included.
QAction* find_item(QMenu* menu, const std::string& id) {
  // Depth-first in menu order; with duplicate ids the first match wins.
  for (QAction* a : menu->actions()) {
    if (item_id(a) == id) return a;
    if (a->menu())
      if (QAction* inner = find_item(a->menu(), id)) return inner;
  }
  return nullptr;
}

// Turns item JSON into QActions, recursing into sub-menus; each item gets its id from `fresh_id`.
class Builder {
 public:
  explicit Builder(AppImpl& app) : app_(app) {}

  // Adds the items at `position` (-1 = at the end); the error text of the first bad item.
  std::optional<std::string> add(QMenu* menu, const nlohmann::json& items, int position) {
    // A single item object is treated as a one-item list.
    const nlohmann::json list = items.is_array() ? items : nlohmann::json::array({items});
    for (const auto& item : list) {
      auto made = make(menu, item);
      // Items placed before the bad one stay in the menu.
      if (auto* err = std::get_if<std::string>(&made)) return *err;
      QAction* action = std::get<QAction*>(made);
      const auto existing = menu->actions();
      // Each item goes before the action now at `position`, which then moves on so the items keep
      // their order: inserting X, Y at 1 into [A, B, C] gives [A, X, Y, B, C]. A position past the
      // end appends.
      if (position >= 0 && position < existing.size()) {
        menu->insertAction(existing[position], action);
        ++position;
      } else {
        menu->addAction(action);
      }
    }
    return std::nullopt;
  }

 private:
  std::variant<QAction*, std::string> make(QMenu* menu, const nlohmann::json& item) {
    if (!item.is_object()) return std::string("a menu item must be an object");
    // The only predefined item is the separator; any other name is rejected.
    if (auto predefined = arg_string(item, "item")) {
      if (*predefined != "Separator") return "unsupported predefined menu item: " + *predefined;
      auto* sep = new QAction(menu);
      sep->setSeparator(true);
      sep->setProperty(kIdProperty, QString::fromStdString(fresh_id(item)));
      return sep;
    }
    auto text = arg_string(item, "text");
    if (!text) return std::string("a menu item needs a text");
    auto* action = new QAction(shown(*text), menu);
    action->setProperty(kIdProperty, QString::fromStdString(fresh_id(item)));
    // Items are enabled unless "enabled" is false.
    action->setEnabled(arg_bool(item, "enabled").value_or(true));
    // Giving "checked" at all, true or false, is what makes the item a check item.
    if (auto checked = arg_bool(item, "checked")) {
      action->setCheckable(true);
      action->setChecked(*checked);
    }
    if (auto accel = arg_string(item, "accelerator")) action->setShortcut(QKeySequence(QString::fromStdString(*accel)));
    if (const nlohmann::json& source = arg_value(item, "icon"); !source.is_null()) {
      auto icon = icon_from(source);
      if (auto* err = std::get_if<std::string>(&icon)) {
        // The action is still unattached, so it is deleted here instead of being left to its
        // parent menu.
        delete action;
        return *err;
      }
      action->setIcon(std::get<QIcon>(icon));
    }
    // An item with "items" becomes a sub-menu entry and gets no click handler, so opening it sends
    // no menu event.
    if (const nlohmann::json& items = arg_value(item, "items"); !items.is_null()) {
      auto* sub = new QMenu(menu);
      if (auto err = add(sub, items, -1)) {
        delete action;
        delete sub;
        return *err;
      }
      action->setMenu(sub);
      return action;
    }
    AppImpl* app = &app_;
    // The connection's context is the action, so it goes with the action; the owner is looked up
    // at click time, so a later popup by another window redirects the clicks.
    QObject::connect(action, &QAction::triggered, action, [app, action] {
      if (QMenu* top = top_menu(action)) send_page_event(*app, menu_owner(top), kMenuEvent, item_id(action));
    });
    return action;
  }

  std::string fresh_id(const nlohmann::json& item) {
    // An absent or empty id is replaced by a fresh resource id in decimal, so every item has an
    // id; duplicates of given ids are not checked.
    if (auto id = arg_string(item, "id"); id && !id->empty()) return *id;
    return std::to_string(app_.next_resource_id());
  }

  AppImpl& app_;
};

// The menu of `rid`, and the item of `id` when one is named (nullptr: the menu itself).
struct Target {
  QMenu* menu = nullptr;
  QAction* item = nullptr;
};

// Registers "menu:<name>", resolving the menu from `rid` and the optional item from `id` before
// `op` runs, so every op gets a live menu.
void on_menu(AppImpl& app, const std::string& name, std::function<void(PluginCall&, Target)> op) {
  app.registry().add("menu:" + name, [&app, op, name](PluginCall& c) {
    auto rid = arg_number(c.args, "rid");
    // arg_number keeps values within 1e9, so the casts to a 32-bit id cannot overflow; a missing
    // or non-numeric rid is not found.
    auto it = rid ? app.menus().find(static_cast<std::uint32_t>(static_cast<std::int64_t>(*rid))) : app.menus().end();
    // An empty map entry counts as a missing menu.
    if (it == app.menus().end() || !it->second) return c.responder.reject("menu not found");
    Target t{it->second.data(), nullptr};
    if (auto id = arg_string(c.args, "id")) {
      t.item = find_item(t.menu, *id);
      // `get` answers null for an item it does not know; the other operations need one.
      if (!t.item) return name == "get" ? c.responder.resolve(nullptr) : c.responder.reject("menu item not found: " + *id);
    }
    op(c, t);
  });
}

// The menu, or the sub-menu that the named item opens, to which items are added.
QMenu* container(const Target& t) { return t.item ? t.item->menu() : t.menu; }

}  // namespace

void register_menu_operations(AppImpl& app) {
  auto create = [&app](PluginCall& c) {
    // Made without a parent; the `menus()` map keeps it under its resource id.
    auto* menu = new QMenu();
    // Clicks go to the creating window until a popup sets a new owner.
    set_menu_owner(menu, c.window_label);
    if (auto id = arg_string(c.args, "id")) menu->setProperty(kIdProperty, QString::fromStdString(*id));
    if (const nlohmann::json& items = arg_value(c.args, "items"); !items.is_null()) {
      if (auto err = Builder(app).add(menu, items, -1)) {
        // A bad item discards the whole menu before any id is handed out.
        delete menu;
        return c.responder.reject(*err);
      }
    }
    const std::uint32_t rid = app.next_resource_id();
    app.menus()[rid] = menu;
    c.responder.resolve(rid);
  };
  app.registry().add("menu:new", create);
  // Both names build a menu from the given items; neither adds default items.
  app.registry().add("menu:create_default", create);

  auto adder = [&app](const char* name, bool at_front) {
    on_menu(app, name, [&app, at_front](PluginCall& c, Target t) {
      QMenu* into = container(t);
      if (!into) return c.responder.reject("the item is not a sub-menu");
      // append and insert read the same optional `position`, default -1 (the end); prepend always
      // uses 0.
      int position = at_front ? 0 : static_cast<int>(arg_number(c.args, "position").value_or(-1));
      if (auto err = Builder(app).add(into, arg_value(c.args, "items"), position))
        return c.responder.reject(*err);
      c.responder.resolve(nullptr);
    });
  };
  adder("append", false);
  adder("insert", false);
  adder("prepend", true);

  on_menu(app, "items", [](PluginCall& c, Target t) {
    QMenu* of = container(t);
    nlohmann::json list = nlohmann::json::array();
    // A named item without a sub-menu lists as empty, not as an error.
    if (of)
      for (QAction* a : of->actions()) list.push_back(item_json(a));
    c.responder.resolve(list);
  });
  on_menu(app, "get", [](PluginCall& c, Target t) {
    c.responder.resolve(t.item ? item_json(t.item) : nlohmann::json());
  });
  on_menu(app, "remove", [](PluginCall& c, Target t) {
    auto item = arg_string(c.args, "item");
    // The item comes from `item`, not `id`, and is found anywhere in the menu tree.
    QAction* a = item ? find_item(t.menu, *item) : nullptr;
    if (!a) return c.responder.reject("menu item not found");
    // Detached from whichever menu or sub-menu holds it; deletion waits for the event loop.
    if (auto* owner = qobject_cast<QMenu*>(a->parent())) owner->removeAction(a);
    a->deleteLater();
    c.responder.resolve(nullptr);
  });
  on_menu(app, "remove_at", [](PluginCall& c, Target t) {
    QMenu* of = container(t);
    auto position = arg_number(c.args, "position");
    const auto actions = of ? of->actions() : QList<QAction*>();
    // A missing or out-of-range position resolves null rather than rejecting.
    if (!position || *position < 0 || *position >= actions.size()) return c.responder.resolve(nullptr);
    QAction* a = actions[static_cast<int>(*position)];
    // Described before removal, while the action is still intact.
    nlohmann::json removed = item_json(a);
    of->removeAction(a);
    a->deleteLater();
    c.responder.resolve(removed);
  });
  on_menu(app, "text", [](PluginCall& c, Target t) {
    // Without an item this is the menu's own title.
    c.responder.resolve(t.item ? unshown(t.item->text()) : unshown(t.menu->title()));
  });
  on_menu(app, "set_text", [](PluginCall& c, Target t) {
    // A missing text sets an empty one.
    const QString text = shown(arg_string(c.args, "text").value_or(""));
    t.item ? t.item->setText(text) : t.menu->setTitle(text);
    c.responder.resolve(nullptr);
  });
  on_menu(app, "is_enabled", [](PluginCall& c, Target t) {
    c.responder.resolve(t.item ? t.item->isEnabled() : t.menu->isEnabled());
  });
  on_menu(app, "set_enabled", [](PluginCall& c, Target t) {
    const bool on = arg_bool(c.args, "enabled").value_or(true);
    t.item ? t.item->setEnabled(on) : t.menu->setEnabled(on);
    c.responder.resolve(nullptr);
  });
  on_menu(app, "is_checked", [](PluginCall& c, Target t) {
    // An unknown or unnamed item reads as unchecked.
    c.responder.resolve(t.item && t.item->isChecked());
  });
  on_menu(app, "set_checked", [](PluginCall& c, Target t) {
    // Only items made with "checked" can change state.
    if (!t.item || !t.item->isCheckable()) return c.responder.reject("the item is not a check item");
    t.item->setChecked(arg_bool(c.args, "checked").value_or(false));
    c.responder.resolve(nullptr);
  });
  on_menu(app, "set_accelerator", [](PluginCall& c, Target t) {
    if (!t.item) return c.responder.reject("menu item not found");
    // A missing accelerator sets an empty key sequence, which clears the shortcut.
    t.item->setShortcut(QKeySequence(QString::fromStdString(arg_string(c.args, "accelerator").value_or(""))));
    c.responder.resolve(nullptr);
  });
  on_menu(app, "set_icon", [](PluginCall& c, Target t) {
    if (!t.item) return c.responder.reject("menu item not found");
    const nlohmann::json& source = arg_value(c.args, "icon");
    // A null or absent icon clears the item's icon.
    if (source.is_null()) {
      t.item->setIcon(QIcon());
      return c.responder.resolve(nullptr);
    }
    auto icon = icon_from(source);
    if (auto* err = std::get_if<std::string>(&icon)) return c.responder.reject(*err);
    t.item->setIcon(std::get<QIcon>(icon));
    c.responder.resolve(nullptr);
  });
  // Pops the menu up at the pointer, or at { at: { x, y } } in the calling window's logical
  // pixels; its clicks then go to the calling page.
  on_menu(app, "popup", [&app](PluginCall& c, Target t) {
    // The caller becomes the owner, so later clicks go to its page until another popup or menu:new
    // sets one.
    set_menu_owner(t.menu, c.window_label);
    QPoint at = QCursor::pos();
    auto pos = c.args.find("at");
    if (pos != c.args.end() && pos->is_object()) {
      auto x = arg_number(*pos, "x"), y = arg_number(*pos, "y");
      // Both coordinates are needed; with one, the menu opens at the pointer.
      if (x && y) {
        QPoint local(static_cast<int>(*x), static_cast<int>(*y));
        WebWindow* w = app.find(c.window_label);
        // When the calling window is not found, the point is used as screen coordinates as given.
        at = w ? w->mapToGlobal(local) : local;
      }
    }
    t.menu->popup(at);
    c.responder.resolve(nullptr);
  });
  // Application and window menu bars belong to other desktops; these windows have none.
  for (const char* name : {"set_as_app_menu", "set_as_window_menu", "set_as_help_menu_for_nsapp",
                           "set_as_windows_menu_for_nsapp"})
    on_menu(app, name, [](PluginCall& c, Target) { c.responder.resolve(nullptr); });
}

}  // namespace lanvora::framework
