#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lanvora::system {

// [adapter name, description].
using AdapterEntry = std::array<std::string, 2>;

void spawn_autostart(bool enabled);
bool autostart_is_enabled();
bool prevent_sleep();
bool allow_sleep();
std::vector<AdapterEntry> get_network_adapter_guids();

// Makes sure the installed core may create its virtual device, asking the administrator when it
// may not; answers { state, reason, detail, command } (see core_permission.h) once.
void ensure_core_permission(std::function<void(nlohmann::json)> done);

}  // namespace lanvora::system
