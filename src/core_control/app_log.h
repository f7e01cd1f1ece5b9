#pragma once
#include <string_view>

#include "framework/log.h"

namespace lanvora {

// The native side's error records: level error, target app_lib.
inline void app_error(std::string_view message) { framework::log::error("app_lib", message); }

}  // namespace lanvora
