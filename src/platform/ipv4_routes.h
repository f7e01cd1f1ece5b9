#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanvora::platform {

// An IPv4 route of the main routing table that leaves through one device.
struct Ipv4Route {
  std::uint32_t device = 0;  // index of the output device
  std::uint32_t metric = 0;  // its priority: the lower, the more preferred
  std::string message;       // the kernel's description of it, from which it is copied
};

// The main table's IPv4 routes through a single device (routes over several next hops and
// routes without a device are left out). Nothing, with the reason in *error, when the kernel
// cannot be asked.
std::optional<std::vector<Ipv4Route>> list_ipv4_routes(std::string* error);

// Gives every IPv4 route through `device` the metric: each is replaced by the same route at that
// metric (the new one added before the old one goes, so the device never loses its route). Needs
// CAP_NET_ADMIN; false with the kernel's reason in *error, which stops at the first refusal.
bool set_ipv4_route_metric(std::uint32_t device, std::uint32_t metric, std::string* error);

}  // namespace lanvora::platform
