/*
 * Reads the /proc/self/exe link through read_link, which fills *error on failure.
 */
#include "platform/exe_path.h"

#include "platform/files.h"

namespace lanvora::platform {

std::optional<std::string> current_exe_path(std::string* error) { return read_link("/proc/self/exe", error); }

}  // namespace lanvora::platform
