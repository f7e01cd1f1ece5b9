#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "framework/plugin.h"

namespace lanvora::framework::plugins {

// A per-user or program folder by the name the interface uses for it ("resource" = the program
// folder, "home", "temp", "appData", "appLocalData", "appConfig", "appCache", "appLog").
// Nothing for an unknown name.
std::optional<std::string> base_directory(std::string_view name, const PluginEnv& env);

// The string argument `key`; nothing when it is absent or not a string.
std::optional<std::string> string_arg(const nlohmann::json& args, std::string_view key);
bool bool_arg(const nlohmann::json& args, std::string_view key, bool fallback);

// The path of a file-system call: `args[path_key]` joined to the folder named by
// `args[base_key]` (an absolute path stays as it is). The failure text otherwise.
// The refusal of a path holding a NUL (the system would only see the text before it).
std::optional<std::string> nul_refusal(std::string_view path);

std::variant<std::string, std::string> call_path(const nlohmann::json& args, std::string_view path_key,
                                                 std::string_view base_key, const PluginEnv& env);

// Bytes in the named encoding (a WHATWG label such as "utf-8", "gb2312", "GBK") as UTF-8, with
// undecodable bytes replaced by U+FFFD. Nothing for an encoding this system does not know.
std::optional<std::string> decode_text(std::string_view bytes, std::string_view encoding);

}  // namespace lanvora::framework::plugins
