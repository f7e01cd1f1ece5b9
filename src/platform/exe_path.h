#pragma once
#include <optional>
#include <string>

namespace lanvora::platform {

// Full path of the running executable, read afresh from the system on every call.
// On failure answers nothing and puts the system's description into *error.
std::optional<std::string> current_exe_path(std::string* error);

// Tests point the executable path at a temporary program folder. An empty optional restores the
// real path; a value of "" makes the next reads fail as if the system could not tell.
void override_exe_path_for_tests(std::optional<std::string> path);

// "<message> (os error <code>)", the description of a system error.
std::string os_error_text(int code);

}  // namespace lanvora::platform
