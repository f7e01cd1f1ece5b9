#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace lanvora::platform {

// The program file a name stands for: a name holding "/" as it is, otherwise the first
// executable regular file of that name in the folders of $PATH. Nothing when there is none.
std::optional<std::string> find_program(std::string_view name);

// Reads the child's piped standard output and standard error until it has ended, then takes what
// is already in the pipes and stops: a program it started in the background that keeps the pipes
// open (a file manager started by xdg-open) is not waited for. Answers nothing with *error set
// when a read fails.
std::optional<Captured> capture_until_exit(Child& child, std::string* error);

}  // namespace lanvora::platform
