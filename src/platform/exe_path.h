#pragma once
#include <optional>
#include <string>

namespace lanvora::platform {

// Full path of the running executable, read afresh from the system on every call.
// On failure answers nothing and puts the system's description into *error.
std::optional<std::string> current_exe_path(std::string* error);

// "<message> (os error <code>)", the description of a system error.
std::string os_error_text(int code);

}  // namespace lanvora::platform
