#include "platform/ipv4_routes.h"

#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "platform/route_netlink.h"

namespace lanvora::platform {
namespace {

std::uint32_t u32_of(std::string_view data) {
  std::uint32_t v = 0;
  if (data.size() >= 4) std::memcpy(&v, data.data(), 4);
  return v;
}

std::string_view as_bytes(const std::uint32_t& v) { return {reinterpret_cast<const char*>(&v), sizeof v}; }

bool among(std::uint16_t type, std::initializer_list<std::uint16_t> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The route's header with the chosen attributes of `message`, and its metric.
std::string copy_route(const std::string& message, std::initializer_list<std::uint16_t> keep, std::uint32_t metric) {
  rtmsg header;
  std::memcpy(&header, message.data(), sizeof header);
  header.rtm_flags &= RTNH_F_ONLINK;  // the rest describe the route's state, not the route
  std::string body(reinterpret_cast<const char*>(&header), sizeof header);
  const auto attrs = netlink_attrs(message, sizeof(rtmsg));
  // A route over a shared next-hop object names it instead of a device and gateway.
  const bool nexthop_object =
      std::any_of(attrs.begin(), attrs.end(), [](const NetlinkAttr& a) { return a.type == RTA_NH_ID; });
  for (const auto& attr : attrs) {
    if (!among(attr.type, keep)) continue;
    if (nexthop_object && among(attr.type, {RTA_OIF, RTA_GATEWAY, RTA_VIA, RTA_FLOW, RTA_ENCAP, RTA_ENCAP_TYPE}))
      continue;
    append_netlink_attr(body, attr.type, attr.data);
  }
  // A metric of 0 is the kernel's default and is not named; on removal, a route without it is
  // the first alias of its destination, which the new route (a higher metric) is not.
  if (metric != 0) append_netlink_attr(body, RTA_PRIORITY, as_bytes(metric));
  return body;
}

}  // namespace

std::optional<std::vector<Ipv4Route>> list_ipv4_routes(std::string* error) {
  rtmsg request{};
  request.rtm_family = AF_INET;
  auto answers = dump_netlink(RTM_GETROUTE, RTM_NEWROUTE, request, error);
  if (!answers) return std::nullopt;
  std::vector<Ipv4Route> out;
  for (auto& body : *answers) {
    if (body.size() < sizeof(rtmsg)) continue;
    rtmsg header;
    std::memcpy(&header, body.data(), sizeof header);
    if (header.rtm_family != AF_INET || (header.rtm_flags & RTM_F_CLONED)) continue;
    std::uint32_t table = header.rtm_table;
    Ipv4Route route;
    bool multipath = false;
    for (const auto& attr : netlink_attrs(body, sizeof(rtmsg))) {
      if (attr.type == RTA_TABLE) table = u32_of(attr.data);
      else if (attr.type == RTA_OIF) route.device = u32_of(attr.data);
      else if (attr.type == RTA_PRIORITY) route.metric = u32_of(attr.data);
      else if (attr.type == RTA_MULTIPATH) multipath = true;
    }
    if (table != RT_TABLE_MAIN || route.device == 0 || multipath) continue;
    route.message = std::move(body);
    out.push_back(std::move(route));
  }
  return out;
}

bool set_ipv4_route_metric(std::uint32_t device, std::uint32_t metric, std::string* error) {
  auto routes = list_ipv4_routes(error);
  if (!routes) return false;
  auto socket = RouteNetlink::open(error);
  if (!socket) return false;
  for (const auto& route : *routes) {
    if (route.device != device || route.metric == metric) continue;
    const std::string added = copy_route(route.message,
                                         {RTA_DST, RTA_SRC, RTA_GATEWAY, RTA_OIF, RTA_PREFSRC, RTA_TABLE, RTA_METRICS,
                                          RTA_FLOW, RTA_VIA, RTA_ENCAP_TYPE, RTA_ENCAP, RTA_NH_ID},
                                         metric);
    // Without NLM_F_REPLACE or NLM_F_EXCL an existing route of another device at the same
    // destination and metric stays; the same route there already (EEXIST) is what is wanted.
    int code = 0;
    if (!socket->change(RTM_NEWROUTE, NLM_F_CREATE, added, error, &code)) {
      if (code != EEXIST) return false;
      if (error) error->clear();
    }
    const std::string old = copy_route(
        route.message, {RTA_DST, RTA_SRC, RTA_GATEWAY, RTA_OIF, RTA_PREFSRC, RTA_TABLE, RTA_NH_ID}, route.metric);
    if (!socket->change(RTM_DELROUTE, 0, old, error)) return false;
  }
  return true;
}

}  // namespace lanvora::platform
