#include <arpa/inet.h>
#include <net/if.h>
#include <linux/rtnetlink.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <linux/capability.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/exe_path.h"
#include "platform/ipv4_routes.h"
#include "system/netsh.h"
#include "system/netsh_text.h"
#include "platform/route_netlink.h"

namespace lanvora::system {

// The system calls and programs these are made of.
using namespace lanvora::platform;
namespace {

Captured netsh(const std::vector<std::string>& args) {
  Captured out;
  run_netsh(args, [&](Captured c) { out = std::move(c); });
  return out;
}

TEST(NetshText, InterfaceTableInNetshLayout) {
  const std::vector<NetInterface> interfaces = {
      {1, "lo", 65536, true}, {2, "eth0", 1500, true}, {7, "lvgame", 1380, false}};
  // eth0's lowest metric wins; lvgame has no route; a route of a device not listed is ignored.
  const std::vector<Ipv4Route> routes = {{2, 100, ""}, {2, 20, ""}, {2, 600, ""}, {9, 1, ""}};
  EXPECT_EQ(interface_table(interfaces, routes),
            "\n"
            "Idx     Met         MTU          State                Name\n"
            "---  ----------  ----------  ------------  ---------------------------\n"
            "  1           0       65536  connected     lo\n"
            "  2          20        1500  connected     eth0\n"
            "  7           0        1380  disconnected  lvgame\n"
            "\n");
}

TEST(Netsh, RefusesWhatItDoesNotServe) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"interface", "ipv4", "set", "interface", "no-such-device0", "metric=", "5"}, "No such device (os error 19)\n"},
      {{"interface", "ipv4", "set", "interface", "lo", "metric=", "-1"}, "Invalid argument (os error 22)\n"},
      {{"interface", "ipv4", "set", "interface", "lo", "metric=", "12345"}, "Invalid argument (os error 22)\n"},
      {{"interface", "ipv6", "show", "interface"}, "找不到下列命令: interface ipv6 show interface\n"},
  };
  for (const auto& c : cases) {
    auto r = netsh(c.args);
    EXPECT_EQ(r.status.code, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST(Netsh, ShowInterfaceListsThisMachine) {
  auto r = netsh({"interface", "ipv4", "show", "interface"});
  ASSERT_EQ(r.status.code, 0) << r.err;
  EXPECT_NE(r.out.find("\nIdx     Met         MTU          State                Name\n---  "), std::string::npos);
  EXPECT_NE(r.out.find(" lo\n"), std::string::npos) << r.out;
}

// --- the metric change, in a network namespace of the test's own --------------------------------

// Adds a route to 10.<b>.0.0/16 (or the default route for b = 0) through `device`.
bool add_route(RouteNetlink& nl, std::uint32_t device, int b, std::uint32_t metric, std::string* error) {
  rtmsg h{};
  h.rtm_family = AF_INET;
  h.rtm_dst_len = b ? 16 : 0;
  h.rtm_table = RT_TABLE_MAIN;
  h.rtm_protocol = RTPROT_BOOT;
  h.rtm_scope = RT_SCOPE_LINK;
  h.rtm_type = RTN_UNICAST;
  std::string body(reinterpret_cast<const char*>(&h), sizeof h);
  const std::uint32_t dst = htonl((10u << 24) | (static_cast<std::uint32_t>(b) << 16));
  if (b) append_netlink_attr(body, RTA_DST, {reinterpret_cast<const char*>(&dst), 4});
  append_netlink_attr(body, RTA_OIF, {reinterpret_cast<const char*>(&device), 4});
  if (metric) append_netlink_attr(body, RTA_PRIORITY, {reinterpret_cast<const char*>(&metric), 4});
  return nl.change(RTM_NEWROUTE, NLM_F_CREATE | NLM_F_EXCL, body, error);
}

// Makes a dummy device, or (where the system has no dummy devices) takes the namespace's
// loopback; brings it up. Its index, 0 on failure.
std::uint32_t test_device(RouteNetlink& nl, std::string* name, std::string* error) {
  ifinfomsg info{};
  info.ifi_family = AF_UNSPEC;
  std::string body(reinterpret_cast<const char*>(&info), sizeof info);
  append_netlink_attr(body, IFLA_IFNAME, std::string_view("lvtest0\0", 8));
  std::string kind;
  append_netlink_attr(kind, IFLA_INFO_KIND, "dummy");
  append_netlink_attr(body, IFLA_LINKINFO | NLA_F_NESTED, kind);
  *name = nl.change(RTM_NEWLINK, NLM_F_CREATE | NLM_F_EXCL, body, error) ? "lvtest0" : "lo";
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq req{};
  std::strncpy(req.ifr_name, name->c_str(), IFNAMSIZ - 1);
  bool up = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &req) == 0;
  req.ifr_flags |= IFF_UP;
  up = up && ::ioctl(s, SIOCSIFFLAGS, &req) == 0;
  if (!up) *error = os_error_text(errno);
  if (s >= 0) ::close(s);
  return up ? if_nametoindex(name->c_str()) : 0;
}

// "<destination>/<length> <metric>" of every main-table route through the device, in dump order.
std::string routes_of(std::uint32_t device) {
  std::string error;
  auto routes = list_ipv4_routes(&error);
  if (!routes) return "error: " + error;
  std::ostringstream out;
  for (const auto& r : *routes) {
    if (r.device != device) continue;
    rtmsg h;
    std::memcpy(&h, r.message.data(), sizeof h);
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    for (const auto& a : netlink_attrs(r.message, sizeof(rtmsg)))
      if (a.type == RTA_DST) inet_ntop(AF_INET, a.data.data(), text, sizeof text);
    out << text << "/" << int(h.rtm_dst_len) << " " << r.metric << "\n";
  }
  return out.str();
}

bool drop_net_admin() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[CAP_NET_ADMIN / 32].effective &= ~(1u << (CAP_NET_ADMIN % 32));
  return syscall(SYS_capset, &header, data) == 0;
}

// Runs in a child process inside a fresh network namespace; its report goes to `out`.
std::string metric_change_report() {
  const int flags = geteuid() == 0 ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET;
  if (::unshare(flags) != 0) return "SKIP no network namespace can be made here: " + os_error_text(errno);
  std::string error, device;
  auto nl = RouteNetlink::open(&error);
  if (!nl) return "SKIP " + error;
  const std::uint32_t index = test_device(*nl, &device, &error);
  if (!index) return "SKIP no device can be brought up in the namespace: " + error;
  for (auto [b, metric] : {std::pair{10, 7u}, {11, 0u}, {0, 100u}})
    if (!add_route(*nl, index, b, metric, &error)) return "SKIP routes cannot be added: " + error;

  std::ostringstream report;
  report << "before\n" << routes_of(index);
  auto set = netsh({"interface", "ipv4", "set", "interface", device, "metric=", "5"});
  report << "set " << set.status.code.value_or(-1) << " " << set.out << set.err;
  report << "after\n" << routes_of(index);
  auto table = netsh({"interface", "ipv4", "show", "interface"});
  const std::string row_end = "  " + device + "\n";
  const auto end = table.out.find(row_end);
  const auto start = table.out.rfind('\n', end) + 1;
  report << "row " << (end == std::string::npos ? "missing" : table.out.substr(start, end - start)) << "\n";

  if (!drop_net_admin()) return report.str() + "SKIP-DENIED\n";
  auto denied = netsh({"interface", "ipv4", "set", "interface", device, "metric=", "9"});
  report << "denied " << denied.status.code.value_or(-1) << " " << denied.out << denied.err;
  report << "kept\n" << routes_of(index);
  return report.str();
}

TEST(Netsh, SetInterfaceGivesEveryRouteOfTheDeviceTheMetric) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_fds[0]);
    const std::string report = metric_change_report();
    [[maybe_unused]] auto n = ::write(pipe_fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (report.starts_with("SKIP ")) GTEST_SKIP() << report.substr(5);

  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Three routes of the device, sorted (the dump lists them by destination), from line `at` on.
  auto routes_at = [&](std::size_t at) {
    if (lines.size() < at + 3) return std::vector<std::string>{};
    std::vector<std::string> routes(lines.begin() + at, lines.begin() + at + 3);
    std::sort(routes.begin(), routes.end());
    return routes;
  };
  ASSERT_GE(lines.size(), 10u) << report;
  EXPECT_EQ(routes_at(1), (std::vector<std::string>{"0.0.0.0/0 100", "10.10.0.0/16 7", "10.11.0.0/16 0"})) << report;
  EXPECT_EQ(lines[4], "set 0 确定。") << report;
  const std::vector<std::string> changed = {"0.0.0.0/0 5", "10.10.0.0/16 5", "10.11.0.0/16 5"};
  EXPECT_EQ(routes_at(6), changed) << report;
  EXPECT_TRUE(lines[9].starts_with("row ")) << report;
  EXPECT_NE(lines[9].find("           5  "), std::string::npos) << report;  // the Met column
  if (report.ends_with("SKIP-DENIED\n")) GTEST_SKIP() << "CAP_NET_ADMIN cannot be dropped here";
  ASSERT_GE(lines.size(), 15u) << report;
  EXPECT_EQ(lines[10], "denied 1 Operation not permitted (os error 1)");
  EXPECT_EQ(routes_at(12), changed) << report;
}

}  // namespace
}  // namespace lanvora::system
