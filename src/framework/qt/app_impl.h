#pragma once
// The running application behind the App interface. The Qt-based operation groups (qt/*_ops.cpp)
// work on it directly; everything here runs on the event-loop thread unless said otherwise.
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "framework/application.h"

class QWebEngineProfile;
class QSystemTrayIcon;
class QMenu;

namespace lanvora::framework {

class IpcBridge;
class WebWindow;

// Event a window asks for before its close goes ahead (the page may cancel the close).
inline constexpr const char* kCloseRequestedEvent = "lanvora://close-requested";
// Sent to a window when it moves to a screen of another scale: { scaleFactor, size }.
inline constexpr const char* kScaleChangeEvent = "lanvora://scale-change";
// Sent to every window when files are dropped on one of them: { paths, position, label }, the
// label naming the window they were dropped on.
inline constexpr const char* kDragDropEvent = "lanvora://drag-drop";

class AppImpl final : public QObject, public App {
 public:
  AppImpl(AppContext context, std::function<bool(CommandRequest, const AppHandle&)> handler, int argc, char** argv);
  ~AppImpl() override;

  // App
  const AppContext& context() const override { return context_; }
  const PluginEnv& env() const override { return env_; }
  PluginRegistry& registry() override { return registry_; }
  AppHandle handle() const override;
  void add_window_hooks(WindowHooks hooks) override { hooks_.push_back(std::move(hooks)); }
  bool has_window(const std::string& label) const override { return find(label) != nullptr; }
  std::vector<std::string> window_labels() const override;
  std::optional<std::string> create_window(const WindowConfig& config) override;
  bool show_window(const std::string& label) override;
  bool unminimize_window(const std::string& label) override;
  bool focus_window(const std::string& label) override;
  bool hide_window(const std::string& label) override;
  std::optional<bool> is_window_visible(const std::string& label) const override;
  bool close_window(const std::string& label) override;
  std::optional<std::pair<double, double>> window_size(const std::string& label) const override;
  std::optional<std::string> create_tray(TrayOptions options) override;
  void exit(int code) override;

  // Framework internals
  void init_profile();
  WebWindow* find(const std::string& label) const;
  // Closes a window without asking its page (the page's own "destroy").
  bool destroy_window(const std::string& label);
  // Delivers an event to one window ("" = all) whose page has a handler for it, payload as JSON
  // text; pages without one get nothing.
  void deliver(const std::string& label, const std::string& event, const std::string& payload);
  // Events a page (`watcher`) listens for about a window (`target`, often its own): kept so a
  // close can be handed to the pages that follow it first.
  void listen(const std::string& watcher, const std::string& target, const std::string& event) {
    ++listened_[target][event][watcher];
  }
  void unlisten(const std::string& watcher, const std::string& target, const std::string& event) {
    auto& n = listened_[target][event][watcher];
    if (n > 0) --n;
  }
  // Delivers an event of a window to its own page and to the pages that follow it.
  void deliver_with_followers(const std::string& label, const std::string& event, const std::string& payload);
  // Forgets what the page of `watcher` listened for (its document was replaced).
  void forget_watcher(const std::string& watcher);
  bool listens(const std::string& target, const std::string& event) const { return !watchers(target, event).empty(); }
  // The open windows whose pages listen for `event` about `target`.
  std::vector<std::string> watchers(const std::string& target, const std::string& event) const;

  // Tray icons by id, and the window whose page set each icon's menu.
  struct Tray {
    QSystemTrayIcon* icon = nullptr;
    bool menu_on_left_click = true;
    std::string menu_owner;
    std::function<void(App&, const TrayEvent&)> on_event;
  };
  std::map<std::string, Tray>& trays() { return trays_; }
  // Menus made by the interface, by resource id.
  std::map<std::uint32_t, QPointer<QMenu>>& menus() { return menus_; }
  std::uint32_t next_resource_id() { return ++resource_ids_; }

  // Runs `fn` on the event-loop thread. Callable from any thread; dropped after the loop ended.
  static void post(std::function<void(AppImpl&)> fn);
  static void set_current(AppImpl* app);

 private:
  Responder responder_for(IpcBridge* bridge, int id);
  void on_invoke(IpcBridge* bridge, int id, const std::string& name, const std::string& args_text, bool bytes);
  void on_close_requested(const std::string& label, bool* accept);
  void on_closed(const std::string& label);

  AppContext context_;
  std::function<bool(CommandRequest, const AppHandle&)> handler_;
  PluginEnv env_;
  PluginRegistry registry_;
  AccessCheck access_check_;
  std::vector<WindowHooks> hooks_;
  QWebEngineProfile* profile_ = nullptr;
  std::map<std::string, QPointer<WebWindow>> windows_;
  std::map<std::string, std::map<std::string, std::map<std::string, int>>> listened_;  // target, event, watcher
  std::set<std::string> destroying_;
  std::map<std::string, Tray> trays_;
  std::map<std::uint32_t, QPointer<QMenu>> menus_;
  std::uint32_t resource_ids_ = 0;
};

}  // namespace lanvora::framework
