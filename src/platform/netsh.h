#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace lanvora::platform {

// The forms of Windows' netsh that the interface uses, served by the launcher itself, since this
// system has no such program:
//   interface ipv4 show interface            the interface table, from the kernel's routing service
//   interface ipv4 set interface <dev> metric= <n>
//                                            every IPv4 route through <dev> gets the metric <n>
// `done` is called once, with the exit code and output a netsh would give: 0 and netsh's texts,
// or 1 and the reason on standard error (a refused change: the kernel's own).
void run_netsh(const std::vector<std::string>& args, const std::function<void(Captured)>& done);

}  // namespace lanvora::platform
