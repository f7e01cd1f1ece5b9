#include "framework/window_state.h"

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/user_dirs.h"

namespace lanvora::framework {
namespace {

nlohmann::json read_state(const std::string& path) {
  std::ifstream in(path);
  if (!in) return nlohmann::json::object();
  std::stringstream ss;
  ss << in.rdbuf();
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

}  // namespace

Plugin window_state_plugin(std::uint32_t flags, std::string state_file) {
  return Plugin{"window-state", [flags, state_file](App& app) -> std::optional<std::string> {
    const std::string path = platform::user_config_dir(app.env().identifier) + "/" + state_file;
    auto state = std::make_shared<nlohmann::json>(read_state(path));
    auto save = [state, path, flags](App& a, const std::string& label) {
      if (!(flags & kStateSize)) return;
      if (auto size = a.window_size(label)) {
        (*state)[label] = {{"width", size->first}, {"height", size->second}};
        write_state(path, *state);
      }
    };
    app.add_window_hooks(WindowHooks{
        [state, flags](App&, const std::string& label, WindowConfig& config) {
          if (!(flags & kStateSize) || !state->contains(label)) return;
          const auto& s = (*state)[label];
          if (s.contains("width") && s["width"].is_number() && s.contains("height") && s["height"].is_number()) {
            config.width = s["width"].get<double>();
            config.height = s["height"].get<double>();
          }
        },
        save});
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&app, save] {
      for (const auto& label : app.window_labels()) save(app, label);
    });
    return std::nullopt;
  }};
}

}  // namespace lanvora::framework
