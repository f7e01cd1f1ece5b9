/*
 * Asks libcap whether CAP_NET_ADMIN is held by this process or granted by a file.
 */
#include "platform/file_capabilities.h"

#include <sys/capability.h>
#include <unistd.h>

namespace lanvora::platform {
namespace {

bool has_net_admin(cap_t caps, cap_flag_t flag) {
  cap_flag_value_t value = CAP_CLEAR;
  // A missing capability set, a failed query and a clear flag all count as not held.
  return caps && cap_get_flag(caps, CAP_NET_ADMIN, flag, &value) == 0 && value == CAP_SET;
}

}  // namespace

bool runs_with_net_admin() {
  // Any effective user other than root answers false without querying.
  if (::geteuid() != 0) return false;
  cap_t caps = cap_get_proc();
  const bool held = has_net_admin(caps, CAP_EFFECTIVE);
  cap_free(caps);
  return held;
}

bool file_grants_net_admin(const std::string& path) {
  cap_t caps = cap_get_file(path.c_str());
  const bool granted = has_net_admin(caps, CAP_PERMITTED) && has_net_admin(caps, CAP_EFFECTIVE);
  cap_free(caps);
  return granted;
}

}  // namespace lanvora::platform
