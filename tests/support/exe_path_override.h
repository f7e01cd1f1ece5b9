#pragma once
// Linked into the test programs in place of the program's own executable path: tests point it at
// a temporary program folder.
#include <optional>
#include <string>

#include "platform/exe_path.h"

namespace lanvora::platform {

// An empty optional restores the real path; a value of "" makes the next reads fail as if the
// system could not tell.
void override_exe_path_for_tests(std::optional<std::string> path);

}  // namespace lanvora::platform
