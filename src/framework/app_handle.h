#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lanvora::framework {

// What a command body gets of the running application: a way to emit events to every window.
// Callable from any thread. Tests build one from a lambda that records the events.
struct AppHandle {
  std::function<void(std::string_view event, const nlohmann::json& payload)> emit_all;

  void emit(std::string_view event, const nlohmann::json& payload) const {
    if (emit_all) emit_all(event, payload);
  }
};

}  // namespace lanvora::framework
