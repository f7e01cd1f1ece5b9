#pragma once
#include <string>
#include <vector>

#include "platform/ipv4_routes.h"
#include "platform/net_interfaces.h"

namespace lanvora::system {

// What netsh prints after a change that worked.
inline constexpr const char* kNetshDone = "确定。\n";

// netsh's IPv4 interface table: a blank line, the heading, its rule of dashes, one row
// "Idx Met MTU State Name" per interface and a closing blank line. An interface's metric is the
// lowest metric of its IPv4 routes (0, the kernel's default, when it has none).
std::string interface_table(const std::vector<platform::NetInterface>& interfaces, const std::vector<platform::Ipv4Route>& routes);

// netsh's report of the firewall's three profiles (domain, private, public) in the texts of a
// Chinese system, each on or off as `on` says; Linux has one firewall for all three.
std::string firewall_profiles_text(bool on);

}  // namespace lanvora::system
