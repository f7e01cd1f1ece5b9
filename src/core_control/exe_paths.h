#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lanvora::core_control {

// [full path of the running executable, its folder]; ["", ""] with the console line
// "failed to get current exe path: ..." when the system cannot tell.
std::array<std::string, 2> get_exe_directory();

// The executable's folder followed directly by `suffix` (one of platform/path_constants.h).
// Nothing when the executable's path cannot be read: a bare suffix would name a path at the
// file-system root, so callers fail instead.
std::optional<std::string> exe_dir_path(std::string_view suffix);

}  // namespace lanvora::core_control
