/*
 * Lists the network interfaces by asking the kernel's routing service for a dump of every link.
 * Each answer's ifinfomsg header gives the index and flags, and its attributes give the name and
 * MTU. The result is sorted by index.
 */
#include "platform/net_interfaces.h"

#include <linux/rtnetlink.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>

#include "platform/route_netlink.h"

namespace lanvora::platform {

std::optional<std::vector<NetInterface>> list_net_interfaces(std::string* error) {
  ifinfomsg request{};
  request.ifi_family = AF_UNSPEC;
  auto answers = dump_netlink(RTM_GETLINK, RTM_NEWLINK, request, error);
  if (!answers) return std::nullopt;
  std::vector<NetInterface> out;
  for (const auto& body : *answers) {
    // An answer too short to hold the header cannot be decoded and is skipped.
    if (body.size() < sizeof(ifinfomsg)) continue;
    ifinfomsg info;
    // The header is copied out because the body's bytes need not be aligned for ifinfomsg.
    std::memcpy(&info, body.data(), sizeof info);
    NetInterface entry;
    entry.index = static_cast<std::uint32_t>(info.ifi_index);
    // IFF_RUNNING follows the operational state: set while the link is up or its state unknown
    // (loopback, most tunnels).
    entry.connected = (info.ifi_flags & IFF_UP) && (info.ifi_flags & IFF_RUNNING);
    for (const auto& attr : netlink_attrs(body, sizeof(ifinfomsg))) {
      if (attr.type == IFLA_IFNAME) {
        // Cut at the first NUL; with no NUL, find gives npos and the whole attribute is kept.
        entry.name = std::string(attr.data.substr(0, attr.data.find('\0')));
      } else if (attr.type == IFLA_MTU && attr.data.size() >= 4) {
        // The MTU is taken as 4 bytes in host order; if the attribute is missing or shorter, the
        // MTU stays 0.
        std::memcpy(&entry.mtu, attr.data.data(), 4);
      }
    }
    out.push_back(std::move(entry));
  }
  // The list is sorted here, so the result does not depend on the order in which the kernel dumps
  // the links.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
  return out;
}

}  // namespace lanvora::platform
