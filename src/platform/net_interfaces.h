#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanvora::platform {

// A network interface as the kernel's routing service lists it.
struct NetInterface {
  std::uint32_t index = 0;
  std::string name;
  std::uint32_t mtu = 0;
  bool connected = false;  // up, and the link below it works
};

// Every interface, by ascending index. Nothing, with the reason in *error, when the kernel
// cannot be asked.
std::optional<std::vector<NetInterface>> list_net_interfaces(std::string* error);

}  // namespace lanvora::platform
