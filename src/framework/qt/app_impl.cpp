#include "framework/qt/app_impl.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QSystemTrayIcon>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QScreen>
#include <QThread>
#include <QWebEngineView>
#include <QWindow>
#include <mutex>

#include "framework/acl/acl.h"
#include "framework/qt/bridge_script.h"
#include "framework/qt/ipc_bridge.h"
#include "framework/qt/scheme_handler.h"
#include "framework/qt/tray_message.h"
#include "framework/qt/web_window.h"
#include "platform/exe_path.h"
#include "platform/user_dirs.h"

namespace lanvora::framework {
namespace {

// The running application, reachable from other threads for emitting events and answering
// calls. Cleared when the event loop has ended, so late posts from worker threads are dropped.
std::mutex g_app_mutex;
QPointer<QObject> g_app_object;
AppImpl* g_app = nullptr;

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void AppImpl::set_current(AppImpl* app) {
  std::lock_guard lock(g_app_mutex);
  g_app_object = app;
  g_app = app;
}

void AppImpl::post(std::function<void(AppImpl&)> fn) {
  std::lock_guard lock(g_app_mutex);
  if (!g_app_object || !g_app) return;
  AppImpl* app = g_app;
  QMetaObject::invokeMethod(g_app_object.data(), [app, fn = std::move(fn)] { fn(*app); }, Qt::QueuedConnection);
}

AppImpl::AppImpl(AppContext context, std::function<bool(CommandRequest, const AppHandle&)> handler, int argc,
                 char** argv)
    : context_(std::move(context)), handler_(std::move(handler)) {
  env_.identifier = context_.config.identifier;
  env_.package_name = context_.config.product_name;
  env_.version = context_.config.version;
  std::string err;
  if (auto exe = platform::current_exe_path(&err)) {
    auto slash = exe->find_last_of('/');
    env_.resource_dir = slash == 0 ? "/" : exe->substr(0, slash);
  }
  for (int i = 0; i < argc; ++i) env_.argv.emplace_back(argv[i]);
  if (context_.access_check_for) access_check_ = context_.access_check_for(env_);
  env_.emit_to = [](const std::string& label, const std::string& event, const nlohmann::json& payload) {
    post([label, event, text = json_text(payload)](AppImpl& app) { app.deliver(label, event, text); });
  };
}

// Pages go before their profile, so the profile can write local storage out as it closes.
AppImpl::~AppImpl() {
  for (auto& [label, w] : windows_) delete w.data();
  windows_.clear();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete profile_;
  profile_ = nullptr;
}

AppHandle AppImpl::handle() const {
  auto emit_to = env_.emit_to;
  return AppHandle{[emit_to](std::string_view event, const nlohmann::json& payload) {
    emit_to("", std::string(event), payload);
  }};
}

std::vector<std::string> AppImpl::window_labels() const {
  std::vector<std::string> out;
  for (auto& [label, w] : windows_)
    if (w) out.push_back(label);
  return out;
}

WebWindow* AppImpl::find(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.data();
}

std::optional<std::string> AppImpl::create_window(const WindowConfig& given) {
  if (find(given.label)) return "a window with the label `" + given.label + "` already exists";
  WindowConfig config = given;
  for (auto& h : hooks_)
    if (h.before_create) h.before_create(*this, config.label, config);
  auto* bridge = new IpcBridge(config.label, [this](IpcBridge* b, int id, const std::string& name,
                                                    const std::string& args, bool bytes) {
    on_invoke(b, id, name, args, bytes);
  });
  bridge->on_document_started([this](IpcBridge* b) { forget_watcher(b->label()); });
  auto* window = new WebWindow(config, profile_, bridge, nullptr);
  windows_[config.label] = window;
  const std::string label = config.label;
  window->set_close_guard([this, label] {
    bool accept = true;
    on_close_requested(label, &accept);
    return accept;
  });
  QObject::connect(window, &WebWindow::closing, this, [this](const std::string& l) { on_closed(l); });
  QObject::connect(window, &WebWindow::files_dropped, this, [this, label](QStringList paths, QPoint at) {
    std::vector<std::string> files;
    for (const auto& p : paths) files.push_back(p.toStdString());
    acl::allow_dropped_files(files);
    // Every page hears a drop, whichever window it landed on; the label lets a page that follows
    // one window's drops tell them apart.
    deliver("", kDragDropEvent,
            json_text({{"paths", files}, {"position", {{"x", at.x()}, {"y", at.y()}}}, {"label", label}}));
  });
  window->winId();  // creates the native window, so its screen can be followed
  if (QWindow* handle = window->windowHandle()) {
    QPointer<WebWindow> guard(window);
    QObject::connect(handle, &QWindow::screenChanged, this, [this, label, guard](QScreen*) {
      if (!guard) return;
      const double s = guard->devicePixelRatioF();
      deliver_with_followers(label, kScaleChangeEvent,
              json_text({{"scaleFactor", s},
                         {"size", {{"width", guard->width() * s}, {"height", guard->height() * s}}}}));
    });
  }
  if (config.show_at_creation) {
    const std::string dir = platform::user_data_dir(context_.config.identifier) + "/webview";
    QDir().mkpath(QString::fromStdString(dir));
    // Until its document paints, the window shows the page's last background; the document's
    // first frame (its loading view) already wears the stored theme, so nothing flashes.
    window->keep_background_in(dir + "/" + config.label + ".background");
  }
  if (config.visible || config.show_at_creation) {
    window->show();
    if (config.focus) focus_window(config.label);
  }
  return std::nullopt;
}

namespace {

// Does `act` to the window; false when there is none.
template <class Act>
bool act_on(WebWindow* w, Act&& act) {
  if (!w) return false;
  act(*w);
  return true;
}

}  // namespace

bool AppImpl::show_window(const std::string& label) {
  return act_on(find(label), [](WebWindow& w) {
    w.show();
    w.remember_background();
  });
}

bool AppImpl::unminimize_window(const std::string& label) {
  return act_on(find(label), [](WebWindow& w) { w.setWindowState(w.windowState() & ~Qt::WindowMinimized); });
}

bool AppImpl::focus_window(const std::string& label) {
  return act_on(find(label), [](WebWindow& w) {
    w.raise();
    w.activateWindow();
    if (w.windowHandle()) w.windowHandle()->requestActivate();
  });
}

bool AppImpl::hide_window(const std::string& label) {
  return act_on(find(label), [](WebWindow& w) {
    w.remember_background();
    w.hide();
  });
}

std::optional<bool> AppImpl::is_window_visible(const std::string& label) const {
  auto* w = find(label);
  if (!w) return std::nullopt;
  return w->isVisible();
}

bool AppImpl::close_window(const std::string& label) {
  return act_on(find(label), [](WebWindow& w) { w.close(); });
}

bool AppImpl::destroy_window(const std::string& label) {
  return act_on(find(label), [&](WebWindow& w) {
    destroying_.insert(label);
    w.close();
  });
}

std::optional<std::pair<double, double>> AppImpl::window_size(const std::string& label) const {
  auto* w = find(label);
  if (!w) return std::nullopt;
  return std::make_pair(double(w->width()), double(w->height()));
}

std::optional<std::string> AppImpl::create_tray(TrayOptions options) {
  // Made even without a tray host (the session's panel may come up after an autostart); Qt
  // shows the icon once one appears, and until then the program runs without a tray.
  QImage image;
  if (!image.loadFromData(options.png.data(), static_cast<int>(options.png.size()), "PNG"))
    return std::string("the tray image could not be decoded");
  note_tray_message_route();
  auto* icon = new QSystemTrayIcon(QIcon(QPixmap::fromImage(image)), this);
  const std::string id = options.id;
  trays_[id] = Tray{icon, options.menu_on_left_click, "", options.on_event};
  QObject::connect(icon, &QSystemTrayIcon::activated, this, [this, id](QSystemTrayIcon::ActivationReason r) {
    auto it = trays_.find(id);
    if (it == trays_.end()) return;
    TrayEvent e{TrayEvent::Kind::Click};
    switch (r) {
      // Qt reports a left click once, as it ends: the release.
      case QSystemTrayIcon::Trigger: e = {TrayEvent::Kind::Click, TrayEvent::Button::Left, TrayEvent::State::Up}; break;
      case QSystemTrayIcon::DoubleClick: e = {TrayEvent::Kind::DoubleClick, TrayEvent::Button::Left}; break;
      case QSystemTrayIcon::MiddleClick: e = {TrayEvent::Kind::Click, TrayEvent::Button::Middle, TrayEvent::State::Up}; break;
      case QSystemTrayIcon::Context: e = {TrayEvent::Kind::Click, TrayEvent::Button::Right, TrayEvent::State::Down}; break;
      default: return;
    }
    if (it->second.on_event) it->second.on_event(*this, e);
  });
  // Docking with the desktop's tray host holds the event loop for some tens of milliseconds, the
  // loop that answers a window's first document and its scripts: a window shown as the program
  // starts loads first.
  WebWindow* loading = nullptr;
  for (auto& [label, w] : windows_)
    if (w && w->isVisible() && !w->loaded()) loading = w.data();
  if (!loading) {
    icon->show();
    return std::nullopt;
  }
  QPointer<QSystemTrayIcon> shown(icon);
  auto show = [shown] {
    if (shown && !shown->isVisible()) shown->show();
  };
  QObject::connect(loading->view()->page(), &QWebEnginePage::loadFinished, icon, show, Qt::SingleShotConnection);
  QObject::connect(loading, &QObject::destroyed, icon, show);
  return std::nullopt;
}

void AppImpl::exit(int code) { QCoreApplication::exit(code); }

void AppImpl::init_profile() {
  const std::string data = platform::user_data_dir(context_.config.identifier);
  profile_ = new QWebEngineProfile(QString::fromStdString(context_.config.identifier), this);
  profile_->setPersistentStoragePath(QString::fromStdString(data + "/webview"));
  profile_->setCachePath(QString::fromStdString(platform::user_cache_dir(context_.config.identifier) + "/webview"));
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  if (context_.serve_app_file)
    profile_->installUrlSchemeHandler(kAppScheme, new SchemeHandler(context_.serve_app_file, false, this));
  if (context_.serve_asset_file)
    profile_->installUrlSchemeHandler(kAssetScheme, new SchemeHandler(context_.serve_asset_file, true, this));
  QWebEngineScript script;
  script.setName(QStringLiteral("ipc-bridge"));
  script.setSourceCode(QString::fromStdString(bridge_script()));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  profile_->scripts()->insert(script);
}

void AppImpl::deliver(const std::string& label, const std::string& event, const std::string& payload) {
  for (auto& [l, w] : windows_) {
    if (!w || (!label.empty() && l != label) || !w->bridge()->hears(event)) continue;
    Q_EMIT w->bridge()->event(QString::fromStdString(event), QString::fromStdString(payload));
  }
}

void AppImpl::deliver_with_followers(const std::string& label, const std::string& event, const std::string& payload) {
  deliver(label, event, payload);
  for (const auto& page : watchers(label, event))
    if (page != label) deliver(page, event, payload);
}

void AppImpl::forget_watcher(const std::string& watcher) {
  for (auto& [target, events] : listened_)
    for (auto& [event, pages] : events) pages.erase(watcher);
}

std::vector<std::string> AppImpl::watchers(const std::string& target, const std::string& event) const {
  std::vector<std::string> out;
  auto it = listened_.find(target);
  if (it == listened_.end()) return out;
  auto e = it->second.find(event);
  if (e == it->second.end()) return out;
  for (auto& [watcher, n] : e->second)
    if (n > 0 && find(watcher)) out.push_back(watcher);
  return out;
}

// An answer given while its call is still being made, on the event-loop thread, rides on the
// call's own reply; any other is posted to that thread and sent as a `response` event.
Responder AppImpl::responder_for(IpcBridge* bridge, int id) {
  QPointer<IpcBridge> target(bridge);
  return Responder([target, id](bool ok, const nlohmann::json& value) {
    const QCoreApplication* core = QCoreApplication::instance();
    if (core && QThread::currentThread() == core->thread() && target &&
        target->answer_now(id, ok, QString::fromStdString(json_text(value))))
      return;
    post([target, id, ok, text = json_text(value)](AppImpl&) {
      if (target) Q_EMIT target->response(id, ok, QString::fromStdString(text));
    });
  });
}

void AppImpl::on_invoke(IpcBridge* bridge, int id, const std::string& name, const std::string& args_text, bool bytes) {
  Responder responder = responder_for(bridge, id);
  WebWindow* window = find(bridge->label());
  if (!window || window->view()->url().scheme() != kAppScheme) {
    responder.reject("Command " + name + " not allowed on this origin");
    return;
  }
  std::variant<nlohmann::json, Bytes> args;
  if (bytes) {
    QByteArray raw = QByteArray::fromBase64(QByteArray::fromStdString(args_text));
    args = Bytes(raw.begin(), raw.end());
  } else {
    nlohmann::json parsed = nlohmann::json::parse(args_text, nullptr, false);
    if (parsed.is_discarded()) {
      responder.reject("invalid JSON arguments for command " + name);
      return;
    }
    args = std::move(parsed);
  }
  // Operations of the framework and its plug-ins are named "<group>:<operation>" and checked
  // against the grant; the program's own commands go to its handler unchecked.
  if (name.find(':') != std::string::npos) {
    nlohmann::json object = std::holds_alternative<nlohmann::json>(args) ? std::get<nlohmann::json>(args)
                                                                          : nlohmann::json::object();
    call_operation(registry_, access_check_, PluginCall{name, bridge->label(), std::move(object), responder});
    return;
  }
  CommandRequest request{name, std::move(args), responder, bridge->label()};
  if (!handler_ || !handler_(std::move(request), handle())) responder.reject("Command " + name + " not found");
}

// The pages that listen for the close request decide: the close waits for a "destroy". The
// payload names the window, since a page may follow the close of another window (its child).
void AppImpl::on_close_requested(const std::string& label, bool* accept) {
  if (destroying_.count(label)) return;
  const auto pages = watchers(label, kCloseRequestedEvent);
  if (pages.empty()) return;
  *accept = false;
  for (const auto& page : pages) deliver(page, kCloseRequestedEvent, json_text({{"label", label}}));
}

void AppImpl::on_closed(const std::string& label) {
  if (!find(label)) return;
  for (auto& h : hooks_)
    if (h.before_close) h.before_close(*this, label);
  windows_.erase(label);
  listened_.erase(label);
  forget_watcher(label);
  destroying_.erase(label);
  // Children close with their owner, without asking their pages.
  std::vector<std::string> children;
  for (auto& [l, w] : windows_)
    if (w && w->parent_label() == label) children.push_back(l);
  for (auto& c : children) destroy_window(c);
  if (windows_.empty()) QCoreApplication::quit();
}

}  // namespace lanvora::framework
