#pragma once
#include <array>
#include <string>
#include <vector>

namespace lanvora::system {

// [adapter name, description].
using AdapterEntry = std::array<std::string, 2>;

void spawn_autostart(bool enabled);
bool autostart_is_enabled();
bool prevent_sleep();
bool allow_sleep();
std::vector<AdapterEntry> get_network_adapter_guids();

}  // namespace lanvora::system
