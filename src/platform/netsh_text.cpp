/*
 * Formats the interface table that netsh's "show interface" prints, with one row per interface in
 * the order given. Each row shows the lowest metric among the routes through that device, or 0
 * when the device has none.
 */
#include "platform/netsh_text.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace lanvora::platform {

std::string interface_table(const std::vector<NetInterface>& interfaces, const std::vector<Ipv4Route>& routes) {
  std::map<std::uint32_t, std::uint32_t> lowest;
  for (const auto& r : routes) {
    // emplace keeps the first metric seen for a device, and later ones can only lower it. For
    // example, routes at 100 and 50 give 50.
    auto [it, added] = lowest.emplace(r.device, r.metric);
    if (!added) it->second = std::min(it->second, r.metric);
  }
  std::string out =
      "\n"
      "Idx     Met         MTU          State                Name\n"
      "---  ----------  ----------  ------------  ---------------------------\n";
  for (const auto& i : interfaces) {
    const auto metric = lowest.find(i.index);
    // The fixed fields take at most 50 bytes, so 96 is enough; the name is appended separately and
    // is never cut.
    char row[96];
    std::snprintf(row, sizeof row, "%3u  %10u  %10u  %-12s  ", i.index, metric == lowest.end() ? 0u : metric->second,
                  i.mtu, i.connected ? "connected" : "disconnected");
    out += row;
    out += i.name;
    out += "\n";
  }
  out += "\n";
  return out;
}

}  // namespace lanvora::platform
