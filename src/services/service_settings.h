#pragma once
#include <optional>
#include <string>

namespace lanvora::services {

// Base URL (scheme and host, no trailing slash) of the releases API: LANVORA_GAME_RELEASES_API,
// else the public code-hosting service's API host.
std::string releases_api_base();
// Base URL of the public node-list service: LANVORA_GAME_NODES_API, else a reserved example host
// (the project knows no public address of that service).
std::string nodes_api_base();
// LANVORA_GAME_CA_FILE: a CA file trusted in addition to the system's roots (tests use it).
std::optional<std::string> extra_ca_file();

}  // namespace lanvora::services
