#pragma once
#include <functional>
#include <string>
#include <vector>

#include "system/firewall.h"
#include "platform/process.h"

namespace lanvora::system {

// The forms of Windows' netsh that the interface uses, served by the launcher itself, since this
// system has no such program:
//   interface ipv4 show interface            the interface table, from the kernel's routing service
//   interface ipv4 set interface <dev> metric= <n>
//                                            every IPv4 route through <dev> gets the metric <n>
//   advfirewall show allprofiles state       the firewall's state (ufw, else firewalld), the same
//                                            for the three profiles
//   advfirewall set allprofiles state off    switches it off, the desktop asking for the
//                                            administrator
// `done` is called once (for the firewall forms possibly later, from another thread), with the
// exit code and output a netsh would give: 0 and netsh's texts, or 1 and the reason on standard
// error (a refused change: the kernel's own, or what the refused program said).
void run_netsh(const std::vector<std::string>& args, const std::function<void(platform::Captured)>& done);
// The same with the firewall's programs looked for as `tools` says.
void run_netsh(const std::vector<std::string>& args, const std::function<void(platform::Captured)>& done,
               const FirewallTools& tools);

}  // namespace lanvora::system
