#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lanvora::platform {

struct NetworkAdapter {
  std::string name;         // the interface name, as the system's bytes
  std::string description;  // its alias, else its driver's name, else ""; as the system's bytes
};

// Every network interface of the system in the order of its index, whatever its type or state.
// Nothing when the system's list cannot be read.
std::optional<std::vector<NetworkAdapter>> list_network_adapters();

}  // namespace lanvora::platform
