#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/app_config.h"
#include "framework/app_handle.h"
#include "framework/command_request.h"
#include "framework/plugin.h"

namespace lanvora::framework {

class App;

// A tray icon event as the framework delivers it.
struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind;
  enum class Button { Left, Right, Middle } button = Button::Left;
  enum class State { Up, Down } state = State::Up;
};

struct TrayOptions {
  std::string id;
  std::vector<std::uint8_t> png;  // the icon image
  bool menu_on_left_click = true;
  std::function<void(App&, const TrayEvent&)> on_event;
};

// A platform plug-in: set up once, in registration order, before the windows are created.
// `before_start` runs earlier still, before the toolkit connects to the display.
struct Plugin {
  std::string name;
  std::function<std::optional<std::string>(App&)> setup;
  std::function<void(const AppContext&, const std::vector<std::string>& argv)> before_start;
};

// Hooks the framework calls around windows (window-state persistence uses them).
struct WindowHooks {
  std::function<void(App&, const std::string& label, WindowConfig&)> before_create;
  std::function<void(App&, const std::string& label)> before_close;
};

// The running application; used on the event-loop thread only, except handle().
class App {
 public:
  virtual ~App() = default;

  virtual const AppContext& context() const = 0;
  virtual const PluginEnv& env() const = 0;
  virtual PluginRegistry& registry() = 0;
  virtual AppHandle handle() const = 0;
  virtual void add_window_hooks(WindowHooks hooks) = 0;

  // Windows by label. Each operation answers false when there is no such window.
  virtual bool has_window(const std::string& label) const = 0;
  virtual std::vector<std::string> window_labels() const = 0;
  virtual std::optional<std::string> create_window(const WindowConfig& config) = 0;
  virtual bool show_window(const std::string& label) = 0;
  virtual bool unminimize_window(const std::string& label) = 0;
  virtual bool focus_window(const std::string& label) = 0;
  virtual bool hide_window(const std::string& label) = 0;
  virtual std::optional<bool> is_window_visible(const std::string& label) const = 0;
  // Asks the window to close (as its close button does).
  virtual bool close_window(const std::string& label) = 0;
  // Current inner size in logical pixels.
  virtual std::optional<std::pair<double, double>> window_size(const std::string& label) const = 0;

  virtual std::optional<std::string> create_tray(TrayOptions options) = 0;

  // Ends the event loop (and the program) with the exit code.
  virtual void exit(int code) = 0;
};

class AppBuilder {
 public:
  AppBuilder& plugin(Plugin plugin);
  AppBuilder& setup(std::function<std::optional<std::string>(App&)> hook);
  AppBuilder& invoke_handler(std::function<bool(CommandRequest, const AppHandle&)> handler);

  // Builds the application with the context and runs its event loop on this thread. Answers the
  // exit code when the loop ends, or the error that kept it from running.
  std::variant<int, std::string> run(AppContext context, int argc, char** argv);

 private:
  std::vector<Plugin> plugins_;
  std::function<std::optional<std::string>(App&)> setup_;
  std::function<bool(CommandRequest, const AppHandle&)> invoke_handler_;
};

// The custom schemes; registered before the application object exists.
inline constexpr const char* kAppScheme = "lanvora";
inline constexpr const char* kAppOrigin = "lanvora://localhost";
inline constexpr const char* kAssetScheme = "lanvora-asset";

}  // namespace lanvora::framework
