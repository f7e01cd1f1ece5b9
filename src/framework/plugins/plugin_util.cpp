/*
 * Argument helpers shared by the plug-ins: folder lookup by the interface's names, JSON reads that
 * fall back instead of throwing, and a text decoder. call_path combines them to build a
 * file-system call's path. It answers in a variant whose two alternatives are both strings: the
 * path at index 0, or a failure text at index 1.
 */
#include "framework/plugins/plugin_util.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/user_dirs.h"
#include "util/text_encoding.h"

namespace lanvora::framework::plugins {

std::optional<std::string> base_directory(std::string_view name, const PluginEnv& env) {
  if (name == "resource") return env.resource_dir;
  if (name == "home") return platform::home_dir();
  if (name == "temp") {
    const char* t = std::getenv("TMPDIR");
    // TMPDIR is used only when it starts with "/"; otherwise the answer is "/tmp".
    return std::string(t && t[0] == '/' ? t : "/tmp");
  }
  // Both names map to the same data folder.
  if (name == "appData" || name == "appLocalData") return platform::user_data_dir(env.identifier);
  if (name == "appConfig") return platform::user_config_dir(env.identifier);
  if (name == "appCache") return platform::user_cache_dir(env.identifier);
  if (name == "appLog") return platform::user_log_dir(env.identifier);
  return std::nullopt;
}

std::optional<std::string> string_arg(const nlohmann::json& args, std::string_view key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool bool_arg(const nlohmann::json& args, std::string_view key, bool fallback) {
  if (!args.is_object()) return fallback;
  auto it = args.find(key);
  // A key of another type gets the fallback too, as do arguments that are not an object.
  return it != args.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::optional<std::string> nul_refusal(std::string_view path) {
  if (path.find('\0') == std::string_view::npos) return std::nullopt;
  return "invalid path: a path cannot contain a NUL character";
}

std::variant<std::string, std::string> call_path(const nlohmann::json& args, std::string_view path_key,
                                                 std::string_view base_key, const PluginEnv& env) {
  using Result = std::variant<std::string, std::string>;
  auto path = string_arg(args, path_key);
  // Both alternatives have the same type, so in_place_index picks the alternative; index 1 is the
  // failure.
  if (!path) return Result(std::in_place_index<1>, "missing required key " + std::string(path_key));
  if (auto refusal = nul_refusal(*path)) return Result(std::in_place_index<1>, *refusal);
  auto base_name = string_arg(args, base_key);
  // Without a base key, or with an absolute path, the path is kept unchanged; an unknown base name
  // is an error only when it would be used.
  if (!base_name || path->starts_with('/')) return Result(std::in_place_index<0>, *path);
  auto base = base_directory(*base_name, env);
  if (!base) return Result(std::in_place_index<1>, "unknown base directory: " + *base_name);
  std::string joined = *base;
  // An empty path gives the base folder itself. Base "/tmp" and "a/b" give "/tmp/a/b"; the result
  // is not normalised.
  if (!path->empty()) {
    if (!joined.ends_with('/')) joined += '/';
    joined += *path;
  }
  return Result(std::in_place_index<0>, joined);
}

std::optional<std::string> decode_text(std::string_view bytes, std::string_view encoding) {
  // An empty encoding means UTF-8, and a label that encoding_for_label does not recognise gives
  // nothing, with no fallback.
  if (encoding.empty()) return util::decode_text(bytes, util::TextEncoding::Utf8);
  const auto known = util::encoding_for_label(encoding);
  if (!known) return std::nullopt;
  return util::decode_text(bytes, *known);
}

}  // namespace lanvora::framework::plugins
