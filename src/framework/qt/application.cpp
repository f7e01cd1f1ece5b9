#include "framework/application.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unistd.h>

#include "framework/qt/bridge_script.h"
#include "framework/qt/window_ops.h"
#include "framework/qt/ipc_bridge.h"
#include "framework/qt/scheme_handler.h"
#include "framework/qt/web_window.h"
#include "platform/exe_path.h"
#include "platform/user_dirs.h"

namespace lanvora::framework {
namespace {

class AppImpl;

// The running application, reachable from other threads for emitting events. Cleared when the
// event loop has ended, so late emits from worker threads are dropped.
std::mutex g_app_mutex;
QPointer<QObject> g_app_object;
AppImpl* g_app = nullptr;

void post_to_app(std::function<void(AppImpl&)> fn);

class AppImpl final : public QObject, public App {
 public:
  AppImpl(AppContext context, std::function<bool(CommandRequest, const AppHandle&)> handler, int argc, char** argv)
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
    env_.emit_to = [](const std::string& label, const std::string& event, const nlohmann::json& payload) {
      std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      post_to_app([label, event, text](AppImpl& app) { app.deliver(label, event, text); });
    };
  }

  // App
  const AppContext& context() const override { return context_; }
  const PluginEnv& env() const override { return env_; }
  PluginRegistry& registry() override { return registry_; }
  AppHandle handle() const override {
    auto emit_to = env_.emit_to;
    return AppHandle{[emit_to](std::string_view event, const nlohmann::json& payload) {
      emit_to("", std::string(event), payload);
    }};
  }
  void add_window_hooks(WindowHooks hooks) override { hooks_.push_back(std::move(hooks)); }

  bool has_window(const std::string& label) const override { return windows_.count(label) > 0; }
  std::vector<std::string> window_labels() const override {
    std::vector<std::string> out;
    for (auto& [label, w] : windows_) out.push_back(label);
    return out;
  }

  std::optional<std::string> create_window(const WindowConfig& given) override {
    if (windows_.count(given.label)) return "a window with the label `" + given.label + "` already exists";
    WindowConfig config = given;
    for (auto& h : hooks_)
      if (h.before_create) h.before_create(*this, config.label, config);
    QWidget* parent = nullptr;
    auto* bridge = new IpcBridge(config.label, [this](IpcBridge* b, int id, const std::string& name,
                                                      const std::string& args, bool bytes) {
      on_invoke(b, id, name, args, bytes);
    });
    auto* window = new WebWindow(config, profile_, bridge, parent);
    windows_[config.label] = window;
    QObject::connect(window, &WebWindow::closing, this, [this](const std::string& label) { on_closing(label); });
    if (config.visible) {
      window->show();
      if (config.focus) focus_window(config.label);
    }
    return std::nullopt;
  }

  bool show_window(const std::string& label) override {
    auto* w = find(label);
    if (!w) return false;
    w->show();
    return true;
  }
  bool unminimize_window(const std::string& label) override {
    auto* w = find(label);
    if (!w) return false;
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    return true;
  }
  bool focus_window(const std::string& label) override {
    auto* w = find(label);
    if (!w) return false;
    w->raise();
    w->activateWindow();
    if (w->windowHandle()) w->windowHandle()->requestActivate();
    return true;
  }
  bool hide_window(const std::string& label) override {
    auto* w = find(label);
    if (!w) return false;
    w->hide();
    return true;
  }
  std::optional<bool> is_window_visible(const std::string& label) const override {
    auto* w = find(label);
    if (!w) return std::nullopt;
    return w->isVisible();
  }
  bool close_window(const std::string& label) override {
    auto* w = find(label);
    if (!w) return false;
    w->close();
    return true;
  }
  std::optional<std::pair<double, double>> window_size(const std::string& label) const override {
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return std::make_pair(double(it->second->width()), double(it->second->height()));
  }

  std::optional<std::string> create_tray(TrayOptions options) override {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return std::nullopt;  // no tray host: run without one
    QImage image;
    if (!image.loadFromData(options.png.data(), static_cast<int>(options.png.size()), "PNG"))
      return std::string("the tray image could not be decoded");
    auto* tray = new QSystemTrayIcon(QIcon(QPixmap::fromImage(image)), this);
    auto on_event = options.on_event;
    QObject::connect(tray, &QSystemTrayIcon::activated, this, [this, on_event](QSystemTrayIcon::ActivationReason r) {
      if (!on_event) return;
      TrayEvent e{TrayEvent::Kind::Click};
      switch (r) {
        case QSystemTrayIcon::Trigger: e = {TrayEvent::Kind::Click, TrayEvent::Button::Left, TrayEvent::State::Up}; break;
        case QSystemTrayIcon::DoubleClick: e = {TrayEvent::Kind::DoubleClick, TrayEvent::Button::Left}; break;
        case QSystemTrayIcon::MiddleClick: e = {TrayEvent::Kind::Click, TrayEvent::Button::Middle, TrayEvent::State::Up}; break;
        case QSystemTrayIcon::Context: e = {TrayEvent::Kind::Click, TrayEvent::Button::Right, TrayEvent::State::Down}; break;
        default: return;
      }
      on_event(*this, e);
    });
    tray->show();
    trays_[options.id] = tray;
    return std::nullopt;
  }

  void exit(int code) override { QCoreApplication::exit(code); }

  // Framework internals
  void init_profile() {
    const std::string data = platform::user_data_dir(context_.config.identifier);
    profile_ = new QWebEngineProfile(QString::fromStdString(context_.config.identifier), this);
    profile_->setPersistentStoragePath(QString::fromStdString(data + "/webview"));
    profile_->setCachePath(QString::fromStdString(platform::user_cache_dir(context_.config.identifier) + "/webview"));
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    if (context_.serve_app_file)
      profile_->installUrlSchemeHandler(kAppScheme, new SchemeHandler(context_.serve_app_file, this));
    if (context_.serve_asset_file)
      profile_->installUrlSchemeHandler(kAssetScheme, new SchemeHandler(context_.serve_asset_file, this));
    QWebEngineScript script;
    script.setName(QStringLiteral("ipc-bridge"));
    script.setSourceCode(QString::fromStdString(bridge_script()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    profile_->scripts()->insert(script);
  }

  void deliver(const std::string& label, const std::string& event, const std::string& payload) {
    for (auto& [l, w] : windows_) {
      if (!label.empty() && l != label) continue;
      Q_EMIT w->bridge()->event(QString::fromStdString(event), QString::fromStdString(payload));
    }
  }

 private:
  WebWindow* find(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.data();
  }

  Responder responder_for(IpcBridge* bridge, int id) {
    QPointer<IpcBridge> target(bridge);
    return Responder([target, id](bool ok, const nlohmann::json& value) {
      std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      post_to_app([target, id, ok, text](AppImpl&) {
        if (target) Q_EMIT target->response(id, ok, QString::fromStdString(text));
      });
    });
  }

  void on_invoke(IpcBridge* bridge, int id, const std::string& name, const std::string& args_text, bool bytes) {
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
    if (name.find(':') != std::string::npos) {
      PluginCall call{name, bridge->label(),
                      std::holds_alternative<nlohmann::json>(args) ? std::get<nlohmann::json>(args) : nlohmann::json::object(),
                      responder};
      if (context_.access_check) {
        if (auto refusal = context_.access_check(call)) {
          responder.reject(*refusal);
          return;
        }
      }
      const PluginOperation* op = registry_.find(name);
      if (!op) {
        responder.reject("Command " + name + " not found");
        return;
      }
      (*op)(call);
      return;
    }
    CommandRequest request{name, std::move(args), responder, bridge->label()};
    if (!handler_ || !handler_(std::move(request), handle())) responder.reject("Command " + name + " not found");
  }

  void on_closing(const std::string& label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    for (auto& h : hooks_)
      if (h.before_close) h.before_close(*this, label);
    windows_.erase(it);
    // Children close with their owner.
    std::vector<QPointer<WebWindow>> children;
    for (auto& [l, w] : windows_)
      if (w && w->parent_label() == label) children.push_back(w);
    for (auto& c : children)
      if (c) c->close();
    if (windows_.empty()) QCoreApplication::quit();
  }

  AppContext context_;
  std::function<bool(CommandRequest, const AppHandle&)> handler_;
  PluginEnv env_;
  PluginRegistry registry_;
  std::vector<WindowHooks> hooks_;
  QWebEngineProfile* profile_ = nullptr;
  std::map<std::string, QPointer<WebWindow>> windows_;
  std::map<std::string, QSystemTrayIcon*> trays_;
};

void post_to_app(std::function<void(AppImpl&)> fn) {
  std::lock_guard lock(g_app_mutex);
  if (!g_app_object || !g_app) return;
  AppImpl* app = g_app;
  QMetaObject::invokeMethod(g_app_object.data(), [app, fn = std::move(fn)] { fn(*app); }, Qt::QueuedConnection);
}

// Chromium must keep hidden windows' timers at pace (the tray window and the listener page), and
// refuses to start as root with its sandbox on.
void prepare_web_engine_environment() {
  std::string flags = "--disable-background-timer-throttling --disable-renderer-backgrounding "
                      "--disable-backgrounding-occluded-windows";
  if (const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) flags = std::string(existing) + " " + flags;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

}  // namespace

AppBuilder& AppBuilder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::setup(std::function<std::optional<std::string>(App&)> hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(std::function<bool(CommandRequest, const AppHandle&)> handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

std::variant<int, std::string> AppBuilder::run(AppContext context, int argc, char** argv) {
  {
    std::vector<std::string> args(argv, argv + argc);
    for (auto& plugin : plugins_)
      if (plugin.before_start) plugin.before_start(context, args);
  }
  prepare_web_engine_environment();
  register_schemes();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication qt_app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);  // the program ends when no window remains
  QApplication::setApplicationName(QString::fromStdString(context.config.identifier));
  QApplication::setApplicationVersion(QString::fromStdString(context.config.version));

  auto windows = context.config.windows;
  auto* app = new AppImpl(std::move(context), invoke_handler_, argc, argv);
  {
    std::lock_guard lock(g_app_mutex);
    g_app_object = app;
    g_app = app;
  }
  auto clear = [&] {
    std::lock_guard lock(g_app_mutex);
    g_app_object = nullptr;
    g_app = nullptr;
  };

  for (auto& plugin : plugins_) {
    if (auto err = plugin.setup(*app)) {
      clear();
      return "plugin " + plugin.name + " failed to initialize: " + *err;
    }
  }
  register_window_operations(*app);
  app->init_profile();
  for (auto& w : windows) {
    if (auto err = app->create_window(w)) {
      clear();
      return *err;
    }
  }
  auto setup = setup_;
  QTimer::singleShot(0, app, [app, setup] {
    if (!setup) return;
    if (auto err = setup(*app)) {
      std::fprintf(stderr, "Failed to setup app: %s\n", err->c_str());
      std::fflush(stderr);
      std::_Exit(1);
    }
  });
  int code = qt_app.exec();
  clear();
  delete app;
  return code;
}

}  // namespace lanvora::framework
