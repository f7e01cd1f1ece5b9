#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "framework/plugin.h"

namespace lanvora::framework::plugins {

// The paths group: path:resolve_directory {directory, path?}, join {paths}, normalize {path},
// resolve {paths}, dirname {path}, basename {path, ext?}, extname {path}, is_absolute {path}.
void register_path_plugin(PluginRegistry& registry, const PluginEnv& env);

// Path rules of the group, on "/"-separated paths.
namespace pathops {
std::string normalize(std::string_view path);  // "." and ".." resolved, separators collapsed, trailing "/" kept
std::string join(const std::vector<std::string>& parts);  // non-empty parts joined by "/", normalised
std::string resolve(const std::vector<std::string>& parts, const std::string& cwd);  // absolute, no trailing "/"
std::string dirname(std::string_view path);
std::string basename(std::string_view path, std::string_view ext = {});
std::string extname(std::string_view path);  // the text after the name's last ".", "" when none
}  // namespace pathops

}  // namespace lanvora::framework::plugins
