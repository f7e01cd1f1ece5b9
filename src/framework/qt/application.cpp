/*
 * Starts the program and runs its event loop. AppBuilder gathers plugins, a setup hook and a
 * command handler, and run uses them in a fixed order. Plugins see the arguments first, then the
 * web engine is prepared and QApplication is made. Next the AppImpl is made current, plugins are
 * set up, operations registered, the profile initialized and the configured windows created, with
 * the setup hook deferred into the loop. A failure before the loop returns an error text,
 * otherwise the loop's exit code; signals reach the loop through a self-pipe.
 */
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
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "framework/qt/bridge_script.h"
#include "framework/qt/chromium_flags.h"
#include "framework/qt/app_impl.h"
#include "framework/qt/operations.h"
#include "framework/qt/ipc_bridge.h"
#include "framework/qt/scheme_handler.h"
#include "framework/qt/translations.h"
#include "framework/qt/web_window.h"
#include "platform/exe_path.h"
#include "platform/user_dirs.h"

namespace lanvora::framework {
namespace {

// SIGTERM and SIGINT (a session's logout, a terminal's ^C) end the event loop like the last
// window closing, so the web view's storage is written out.
int g_signal_pipe[2] = {-1, -1};

// Writes one byte and nothing else, since the handler runs inside a signal; the pipe is
// non-blocking, so a full pipe loses the byte instead of stalling.
void on_quit_signal(int) {
  const char b = 1;
  [[maybe_unused]] auto n = ::write(g_signal_pipe[1], &b, 1);
}

void quit_on_signals(QObject* owner) {
  // If the pipe cannot be made, the handlers are never installed and both signals keep their
  // default action.
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
    char buf[16];
    // Drains every pending byte so that several signals in a row lead to a single quit and the
    // notifier does not fire again for them.
    while (::read(g_signal_pipe[0], buf, sizeof buf) > 0) {
    }
    QCoreApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = on_quit_signal;
  sigemptyset(&sa.sa_mask);
  // Interrupted system calls restart instead of failing.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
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
    // The plugins get a copy of the arguments, taken before QApplication exists.
    std::vector<std::string> args(argv, argv + argc);
    for (auto& plugin : plugins_)
      if (plugin.before_start) plugin.before_start(context, args);
  }
  // The Chromium flags, the schemes and the shared-context attribute must all be in place before
  // QApplication is constructed.
  prepare_web_engine_environment();
  register_schemes();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication qt_app(argc, argv);
  load_toolkit_translations(qt_app);
  QApplication::setQuitOnLastWindowClosed(false);  // the program ends when no window remains
  QApplication::setApplicationName(QString::fromStdString(context.config.identifier));
  QApplication::setApplicationVersion(QString::fromStdString(context.config.version));
  // An icon that does not decode as PNG is ignored.
  if (!context.window_icon_png.empty()) {
    QImage icon;
    if (icon.loadFromData(context.window_icon_png.data(), static_cast<int>(context.window_icon_png.size()), "PNG"))
      QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  }

  // The window list is copied because the context is moved into the AppImpl on the next line.
  auto windows = context.config.windows;
  auto* app = new AppImpl(std::move(context), invoke_handler_, argc, argv);
  AppImpl::set_current(app);
  quit_on_signals(app);
  // Unsets the current application, so work posted afterwards is dropped.
  auto clear = [] { AppImpl::set_current(nullptr); };

  for (auto& plugin : plugins_) {
    // The first plugin whose setup fails stops start-up; later plugins are not set up.
    if (auto err = plugin.setup(*app)) {
      clear();
      return "plugin " + plugin.name + " failed to initialize: " + *err;
    }
  }
  register_qt_operations(*app);
  app->init_profile();
  for (auto& w : windows) {
    if (auto err = app->create_window(w)) {
      clear();
      return *err;
    }
  }
  auto setup = setup_;
  // A zero timer runs the hook on the loop's first turn, after the windows exist; a failing hook
  // ends the process at once with status 1.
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
  // Deleted only after being unset, so no posted call reaches it.
  delete app;
  return code;
}

}  // namespace lanvora::framework
