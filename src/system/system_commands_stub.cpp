// Placeholder bodies until the system integration lands.
#include "system/system_commands.h"

namespace lanvora::system {
void spawn_autostart(bool) {}
bool autostart_is_enabled() { return false; }
bool prevent_sleep() { return false; }
bool allow_sleep() { return true; }
std::vector<AdapterEntry> get_network_adapter_guids() { return {}; }
}  // namespace lanvora::system
