#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/command_request.h"

namespace lanvora::framework {

// A call of a plug-in or core operation, named "<group>:<operation>" (for example "fs:read_dir").
struct PluginCall {
  std::string operation;
  std::string window_label;  // the calling page's window, as the framework knows it
  nlohmann::json args;       // the JSON object the page sent
  Responder responder;
};

// Runs on the event-loop thread; long work moves to spawn_task and answers from there.
using PluginOperation = std::function<void(PluginCall&)>;

// What the plug-ins get of the application when they are registered.
struct PluginEnv {
  std::string identifier;    // reverse-domain application identifier (names the per-user folders)
  std::string resource_dir;  // the program folder (the executable's folder)
  std::string package_name;  // "lanvora-game"
  std::string version;       // "1.5.2"
  // Emits an event to one window ("" = every window). Callable from any thread.
  std::function<void(const std::string& label, const std::string& event, const nlohmann::json& payload)> emit_to;
  // Command-line arguments of this process (argv[0] included).
  std::vector<std::string> argv;
};

// Permission check of a call: nothing when allowed, the refusal text otherwise.
using AccessCheck = std::function<std::optional<std::string>(const PluginCall&)>;

// Operations by full name; registered by the plug-ins as the application is built.
class PluginRegistry {
 public:
  void add(const std::string& name, PluginOperation op) { ops_[name] = std::move(op); }
  const PluginOperation* find(const std::string& name) const {
    auto it = ops_.find(name);
    return it == ops_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, PluginOperation>& all() const { return ops_; }

 private:
  std::map<std::string, PluginOperation> ops_;
};

// Runs a page's call of a framework or plug-in operation: a refusal of `check` (when given),
// arguments that are not an object and an unknown name reject the call; an exception thrown by the
// operation becomes its rejection text, so one malformed call never ends the program.
void call_operation(const PluginRegistry& registry, const AccessCheck& check, PluginCall call);

}  // namespace lanvora::framework
