#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace lanvora::platform {

// The program file a name stands for: a name holding "/" as it is, otherwise the first
// executable regular file of that name in the folders of $PATH. Nothing when there is none.
std::optional<std::string> find_program(std::string_view name);
// The same in the ":"-separated folders of `dirs` instead of $PATH.
std::optional<std::string> find_program_in(std::string_view name, std::string_view dirs);

}  // namespace lanvora::platform
