#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/unique_fd.h"

namespace lanvora::platform {

// One attribute of a routing message: its type (without the nesting flags) and its payload.
struct NetlinkAttr {
  std::uint16_t type;
  std::string_view data;
};

// The attributes that follow the fixed header of `body` (`header_size` bytes).
std::vector<NetlinkAttr> netlink_attrs(std::string_view body, std::size_t header_size);
// Appends an attribute to a message body, padded as the kernel expects.
void append_netlink_attr(std::string& body, std::uint16_t type, std::string_view data);

// A request-and-answer channel to the kernel's routing service (rtnetlink).
class RouteNetlink {
 public:
  // Nothing, with the system's reason in *error, when no socket can be had.
  static std::optional<RouteNetlink> open(std::string* error);
  RouteNetlink(RouteNetlink&& other) noexcept = default;
  RouteNetlink& operator=(RouteNetlink&&) = delete;

  // Every answer of a dump request of `type` whose body is `request` (a fixed header): the
  // bodies of the answer messages of that type.
  std::optional<std::vector<std::string>> dump(std::uint16_t type, std::uint16_t answer_type, std::string_view request,
                                               std::string* error);
  // Sends one change and waits for the kernel's acknowledgement. False with the kernel's reason
  // (its own message added when it gives one); *errno_out gets the error number.
  bool change(std::uint16_t type, std::uint16_t flags, std::string_view body, std::string* error,
              int* errno_out = nullptr);

 private:
  explicit RouteNetlink(util::UniqueFd fd) : fd_(std::move(fd)) {}
  bool send(std::uint16_t type, std::uint16_t flags, std::string_view body, std::uint32_t seq, std::string* error);

  util::UniqueFd fd_;
  std::uint32_t seq_ = 0;
};

// Every answer of a dump request of `type` on a channel of its own, with `request` (a fixed
// header such as rtmsg or ifinfomsg) as the request's body.
template <class Header>
std::optional<std::vector<std::string>> dump_netlink(std::uint16_t type, std::uint16_t answer_type,
                                                     const Header& request, std::string* error) {
  auto socket = RouteNetlink::open(error);
  if (!socket) return std::nullopt;
  return socket->dump(type, answer_type, std::string_view(reinterpret_cast<const char*>(&request), sizeof request),
                      error);
}

}  // namespace lanvora::platform
