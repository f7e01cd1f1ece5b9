#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace lanvora::system {

// The system's own program folders, in the order they are searched.
inline constexpr const char* kSystemProgramDirs = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// Runs `argv` (its program a full path) to its end, its standard input the null device, and hands
// over what it wrote; nothing with the reason when it cannot be started.
void run_to_end(std::vector<std::string> argv,
                std::function<void(std::optional<platform::Captured>, const std::string&)> done);

// "<program>: not installed".
std::string not_installed(const std::string& program);

// Runs `command` with the administrator's rights through the pkexec of `program_dirs`, the
// desktop asking for the password. `done(error)` is called once, with "" when it worked, else the
// reason: "pkexec: not installed", what the refused or failed program said, or how it ended.
void run_as_administrator(std::string_view program_dirs, std::vector<std::string> command,
                          std::function<void(std::string error)> done);

}  // namespace lanvora::system
