/*
 * Turns an errno value into the system's message followed by its number: "<message> (os error N)".
 */
#include <cstring>

#include "platform/exe_path.h"

namespace lanvora::platform {

std::string os_error_text(int code) {
  char buf[256];
  const char* msg = strerror_r(code, buf, sizeof buf);
  return std::string(msg) + " (os error " + std::to_string(code) + ")";
}

}  // namespace lanvora::platform
