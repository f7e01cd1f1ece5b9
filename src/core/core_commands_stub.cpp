// Placeholder bodies until the core control lands.
#include "core/core_commands.h"

namespace lanvora::core {
// Empty bodies: run_command starts nothing and stop_command does nothing.
void run_command(framework::AppHandle, std::vector<std::string>, std::optional<bool>) {}
void stop_command(std::uint32_t) {}
std::string get_core_version() { return ""; }
// Every query here answers an empty string, or a pid of 0 for any name.
std::uint32_t search_pid_by_pname(std::string) { return 0; }
std::string get_members_by_cli() { return ""; }
std::string get_members_connections_cli() { return ""; }
std::string get_members_proxy() { return ""; }
std::string get_route_by_cli() { return ""; }
}  // namespace lanvora::core
