/*
 * Talks to the kernel's routing service over a NETLINK_ROUTE socket, and packs and unpacks the
 * type-length-value attributes of its messages. open makes and binds the socket with extended and
 * capped acknowledgements asked for. dump and change each take the next sequence number, send one
 * framed request through send, then read answers into a 64 KiB buffer and skip any message of
 * another sequence. dump gathers the bodies of the asked answer type until NLMSG_DONE; change
 * waits for the NLMSG_ERROR acknowledgement and adds the kernel's own text through ack_message
 * when it refuses.
 */
#include "platform/route_netlink.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exe_path.h"

namespace lanvora::platform {
namespace {

// Rounds up to the next multiple of 4, the netlink alignment: 5 gives 8, 8 stays 8.
constexpr std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// The kernel's text for a refused request, when it sent one (extended acknowledgement).
std::string ack_message(const nlmsghdr* h, std::size_t len) {
  // Only with NLM_F_ACK_TLVS do attributes follow the error, so without it there is no text.
  if (!(h->nlmsg_flags & NLM_F_ACK_TLVS)) return "";
  const auto* err = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
  // The attributes start after the outer header and the nlmsgerr, which holds the refused
  // request's header: 16 + 20 gives 36, and an uncapped 40-byte request adds 24 more, giving 60.
  std::size_t offset = NLMSG_HDRLEN + sizeof(nlmsgerr);
  // Without NLM_F_CAPPED the refused request follows the error header.
  if (!(h->nlmsg_flags & NLM_F_CAPPED)) offset += err->msg.nlmsg_len - NLMSG_HDRLEN;
  // A request length reaching past the received bytes leaves nothing to read.
  if (offset > len) return "";
  const std::string_view tlvs(reinterpret_cast<const char*>(h) + offset, len - offset);
  // A header size of 0 fits here because tlvs already starts at the first attribute.
  for (const auto& attr : netlink_attrs(tlvs, 0)) {
    if (attr.type != NLMSGERR_ATTR_MSG) continue;
    // The text arrives NUL-terminated; trailing NULs are cut so it can be joined into the error
    // string.
    std::string text(attr.data);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  return "";
}

}  // namespace

// Each nla_len counts its own 4-byte header but not its padding, so the next attribute starts at
// pos plus align4(nla_len). A length below the header size or past the body ends the walk, keeping
// what was read so far. The mask strips the nested and byte-order flags from the type.
std::vector<NetlinkAttr> netlink_attrs(std::string_view body, std::size_t header_size) {
  std::vector<NetlinkAttr> out;
  std::size_t pos = align4(header_size);
  while (pos + sizeof(nlattr) <= body.size()) {
    nlattr a;
    std::memcpy(&a, body.data() + pos, sizeof a);
    if (a.nla_len < sizeof(nlattr) || pos + a.nla_len > body.size()) break;
    out.push_back({static_cast<std::uint16_t>(a.nla_type & NLA_TYPE_MASK),
                   body.substr(pos + sizeof(nlattr), a.nla_len - sizeof(nlattr))});
    pos += align4(a.nla_len);
  }
  return out;
}

// Pads before the header and after the data, so every attribute starts aligned: 6 data bytes give
// nla_len 10 and 12 bytes appended.
void append_netlink_attr(std::string& body, std::uint16_t type, std::string_view data) {
  body.resize(align4(body.size()), '\0');
  nlattr a{static_cast<std::uint16_t>(sizeof(nlattr) + data.size()), type};
  body.append(reinterpret_cast<const char*>(&a), sizeof a);
  body.append(data);
  body.resize(align4(body.size()), '\0');
}

std::optional<RouteNetlink> RouteNetlink::open(std::string* error) {
  util::UniqueFd fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (!fd.valid()) {
    if (error) *error = os_error_text(errno);
    return std::nullopt;
  }
  // Both options are best effort and their results are ignored; without them ack_message finds no
  // text. CAP_ACK keeps the acknowledgement from echoing the whole request.
  const int on = 1;
  ::setsockopt(fd.get(), SOL_NETLINK, NETLINK_EXT_ACK, &on, sizeof on);
  ::setsockopt(fd.get(), SOL_NETLINK, NETLINK_CAP_ACK, &on, sizeof on);
  // A zero nl_pid lets the kernel choose this socket's port id.
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) < 0) {
    if (error) *error = os_error_text(errno);
    return std::nullopt;
  }
  return RouteNetlink(std::move(fd));
}

bool RouteNetlink::send(std::uint16_t type, std::uint16_t flags, std::string_view body, std::uint32_t seq,
                        std::string* error) {
  // Header space is reserved and filled last, once nlmsg_len can count header plus body.
  std::string msg(NLMSG_HDRLEN, '\0');
  msg.append(body);
  nlmsghdr h{};
  h.nlmsg_len = static_cast<std::uint32_t>(msg.size());
  h.nlmsg_type = type;
  h.nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
  h.nlmsg_seq = seq;
  std::memcpy(msg.data(), &h, sizeof h);
  // nl_pid 0 addresses the kernel.
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  for (;;) {
    const ssize_t n =
        ::sendto(fd_.get(), msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    if (n >= 0) return true;
    if (errno == EINTR) continue;
    if (error) *error = os_error_text(errno);
    return false;
  }
}

std::optional<std::vector<std::string>> RouteNetlink::dump(std::uint16_t type, std::uint16_t answer_type,
                                                          std::string_view request, std::string* error) {
  // A new sequence number per request lets stale answers from earlier requests be skipped below.
  const std::uint32_t seq = ++seq_;
  if (!send(type, NLM_F_DUMP, request, seq, error)) return std::nullopt;
  std::vector<std::string> out;
  std::string buf(1 << 16, '\0');
  for (;;) {
    const ssize_t n = ::recv(fd_.get(), buf.data(), buf.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = os_error_text(errno);
      return std::nullopt;
    }
    std::size_t left = static_cast<std::size_t>(n);
    // One recv can carry several messages; NLMSG_OK and NLMSG_NEXT walk them within the bytes
    // received.
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf.data()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_seq != seq) continue;
      if (h->nlmsg_type == NLMSG_DONE) return out;
      if (h->nlmsg_type == NLMSG_ERROR) {
        // The kernel stores a negated errno; 0 is a plain acknowledgement and is passed over.
        const int code = -static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error;
        if (code == 0) continue;
        if (error) *error = os_error_text(code);
        return std::nullopt;
      }
      if (h->nlmsg_type == answer_type)
        out.emplace_back(static_cast<const char*>(NLMSG_DATA(h)), h->nlmsg_len - NLMSG_HDRLEN);
    }
  }
}

bool RouteNetlink::change(std::uint16_t type, std::uint16_t flags, std::string_view body, std::string* error,
                          int* errno_out) {
  const std::uint32_t seq = ++seq_;
  // NLM_F_ACK makes the kernel answer success too, with an error code of 0, so this loop ends
  // either way.
  if (!send(type, static_cast<std::uint16_t>(flags | NLM_F_ACK), body, seq, error)) return false;
  std::string buf(1 << 16, '\0');
  for (;;) {
    const ssize_t n = ::recv(fd_.get(), buf.data(), buf.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno_out) *errno_out = errno;
      if (error) *error = os_error_text(errno);
      return false;
    }
    std::size_t left = static_cast<std::size_t>(n);
    for (auto* h = reinterpret_cast<nlmsghdr*>(buf.data()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_seq != seq || h->nlmsg_type != NLMSG_ERROR) continue;
      const int code = -static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error;
      if (code == 0) return true;
      if (errno_out) *errno_out = code;
      if (error) {
        *error = os_error_text(code);
        // The acknowledgement's own length bounds the attribute walk.
        if (auto text = ack_message(h, h->nlmsg_len); !text.empty()) *error += ": " + text;
      }
      return false;
    }
  }
}

}  // namespace lanvora::platform
