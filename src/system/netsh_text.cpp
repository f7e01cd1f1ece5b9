/*
 * Builds the texts that netsh would print, from data the caller gathered. The interface table
 * joins each interface with the lowest metric among the routes for its index. The firewall report
 * repeats one state line under each of three profile headings and closes with kNetshDone.
 */
#include "system/netsh_text.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace lanvora::system {

// The system calls and programs these are made of.
using namespace lanvora::platform;

std::string interface_table(const std::vector<NetInterface>& interfaces, const std::vector<Ipv4Route>& routes) {
  std::map<std::uint32_t, std::uint32_t> lowest;
  for (const auto& r : routes) {
    // emplace keeps the first metric seen for a device, and later routes of the same device can
    // only lower it: metrics 100, 20 and 600 leave 20.
    auto [it, added] = lowest.emplace(r.device, r.metric);
    if (!added) it->second = std::min(it->second, r.metric);
  }
  std::string out =
      "\n"
      "Idx     Met         MTU          State                Name\n"
      "---  ----------  ----------  ------------  ---------------------------\n";
  for (const auto& i : interfaces) {
    const auto metric = lowest.find(i.index);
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

std::string firewall_profiles_text(bool on) {
  const std::string rule(70, '-');
  const std::string state = std::string("状态") + std::string(36, ' ') + (on ? "启用" : "关闭") + "\n";
  std::string out;
  for (const char* profile : {"域配置文件", "专用配置文件", "公用配置文件"})
    out += std::string("\n") + profile + " 设置: \n" + rule + "\n" + state;
  out += kNetshDone;
  out += "\n";
  return out;
}

}  // namespace lanvora::system
