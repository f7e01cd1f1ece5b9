/*
 * Reads three settings from the environment through platform::env_value, each call reading it
 * anew, and falls back to fixed base URLs for the two service hosts.
 */
#include "services/service_settings.h"

#include "platform/files.h"

namespace lanvora::services {

using platform::env_value;

std::string releases_api_base() { return env_value("LANVORA_GAME_RELEASES_API").value_or("https://api.github.com"); }

std::string nodes_api_base() { return env_value("LANVORA_GAME_NODES_API").value_or("https://nodes.example.invalid"); }

std::optional<std::string> extra_ca_file() { return env_value("LANVORA_GAME_CA_FILE"); }

}  // namespace lanvora::services
