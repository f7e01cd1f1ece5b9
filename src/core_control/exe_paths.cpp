/*
 * Locates the running executable and derives its folder, to which exe_dir_path appends a program
 * suffix to name sibling programs.
 */
#include "core_control/exe_paths.h"

#include "platform/console.h"
#include "platform/exe_path.h"

namespace lanvora::core_control {

std::array<std::string, 2> get_exe_directory() {
  std::string error;
  auto path = platform::current_exe_path(&error);
  if (!path) {
    platform::console_line("failed to get current exe path: " + error);
    return {"", ""};
  }
  std::string dir;
  auto slash = path->find_last_of('/');
  // A path such as "/app" has its slash at index 0, so its folder is "/" rather than empty.
  if (slash == std::string::npos) {
    dir = "";
  } else if (slash == 0) {
    dir = "/";
  } else {
    dir = path->substr(0, slash);
  }
  return {*path, dir};
}

std::optional<std::string> exe_dir_path(std::string_view suffix) {
  auto pair = get_exe_directory();
  if (pair[0].empty()) return std::nullopt;
  return pair[1] + std::string(suffix);
}

}  // namespace lanvora::core_control
