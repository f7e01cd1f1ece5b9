/*
 * Keeps window sizes in a JSON file in the user's config folder, keyed by window label. The
 * plug-in's setup reads the file once into a shared JSON object, which the window hooks, a quit
 * handler and the page operations all capture. Each save replaces one label's entry in that object
 * and writes the whole object back. A size is read or written only when kStateSize is among the
 * plug-in's flags, and per-call flags can only narrow those. The other flags are accepted, but
 * nothing acts on them.
 */
#include "framework/window_state.h"

#include <QCoreApplication>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

#include "framework/qt/app_impl.h"
#include "framework/qt/operations.h"
#include "framework/qt/web_window.h"
#include "platform/user_dirs.h"

namespace lanvora::framework {
namespace {

// The OR of all six WindowStateFlags (1+2+4+8+16+32 = 63).
constexpr std::uint32_t kAllStates = 0x3f;

nlohmann::json read_state(const std::string& path) {
  std::ifstream in(path);
  if (!in) return nlohmann::json::object();
  std::stringstream ss;
  ss << in.rdbuf();
  // Parsing without exceptions gives a discarded value on bad text. That value, like any
  // non-object, is replaced by an empty object, so a missing or damaged file starts from an empty
  // state.
  auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  return j.is_object() ? j : nlohmann::json::object();
}

// Written beside and renamed over, so a crash mid-write never leaves a broken file.
void write_state(const std::string& path, const nlohmann::json& state) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return;
    out << state.dump();
  }
  std::filesystem::rename(tmp, path, ec);
}

// The saved size of `label`, when the state holds a valid one.
std::optional<std::pair<double, double>> saved_size(const nlohmann::json& state, const std::string& label) {
  const nlohmann::json& s = arg_value(state, label.c_str());
  auto width = arg_number(s, "width"), height = arg_number(s, "height");
  if (!width || !height) return std::nullopt;
  return std::make_pair(*width, *height);
}

// The flags a page names for one call, within those the plug-in was set up with.
std::uint32_t call_flags(const PluginCall& call, std::uint32_t plugin_flags) {
  auto given = arg_number(call.args, "flags");
  // A missing or negative flags argument means all states. Example: plug-in flags kStateSize (1)
  // and given flags 6 give 1 & 6 = 0, so nothing is saved.
  return plugin_flags & (given && *given >= 0 ? static_cast<std::uint32_t>(*given) : kAllStates);
}

}  // namespace

Plugin window_state_plugin(std::uint32_t flags, std::string state_file) {
  return Plugin{"window-state", [flags, state_file](App& app) -> std::optional<std::string> {
    const std::string path = platform::user_config_dir(app.env().identifier) + "/" + state_file;
    auto state = std::make_shared<nlohmann::json>(read_state(path));
    // Does nothing unless `with` holds kStateSize and the window reports a size; otherwise it
    // replaces the label's entry and writes the file at once.
    auto save = [state, path](App& a, const std::string& label, std::uint32_t with) {
      if (!(with & kStateSize)) return;
      if (auto size = a.window_size(label)) {
        (*state)[label] = {{"width", size->first}, {"height", size->second}};
        write_state(path, *state);
      }
    };
    app.add_window_hooks(WindowHooks{
        [state, flags](App&, const std::string& label, WindowConfig& config) {
          if (!(flags & kStateSize)) return;
          if (auto size = saved_size(*state, label)) std::tie(config.width, config.height) = *size;
        },
        [save, flags](App& a, const std::string& label) { save(a, label, flags); }});
    // At quit, the size of every window the app still lists is saved.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&app, save, flags] {
      for (const auto& label : app.window_labels()) save(app, label, flags);
    });

    PluginRegistry& ops = app.registry();
    ops.add("window-state:filename", [state_file](PluginCall& c) { c.responder.resolve(state_file); });
    ops.add("window-state:save_window_state", [&app, save, flags](PluginCall& c) {
      const std::uint32_t with = call_flags(c, flags);
      for (const auto& label : app.window_labels()) save(app, label, with);
      c.responder.resolve(nullptr);
    });
    ops.add("window-state:restore_state", [&app, state, flags](PluginCall& c) {
      const std::string label = target_label(c);
      // The window is looked up only through AppImpl; any other App finds no window, and the call
      // is rejected.
      auto* impl = dynamic_cast<AppImpl*>(&app);
      WebWindow* window = impl ? impl->find(label) : nullptr;
      if (!window) return c.responder.reject("window not found: " + label);
      // Sizes are stored as doubles and rounded to the nearest pixel, with halves going away from
      // zero, so 640.5 becomes 641.
      if (call_flags(c, flags) & kStateSize)
        if (auto size = saved_size(*state, label))
          window->resize(static_cast<int>(std::lround(size->first)), static_cast<int>(std::lround(size->second)));
      c.responder.resolve(nullptr);
    });
    return std::nullopt;
  }};
}

}  // namespace lanvora::framework
