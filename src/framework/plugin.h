#pragma once
#include <functional>
#include <map>
#include <string>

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

}  // namespace lanvora::framework
