/*
 * Path operations on plain "/"-separated strings, exposed as path: operations; only resolve looks
 * at the process's current directory. register_path_plugin builds a table of name and body pairs.
 * Each body reads its arguments through string_arg, string_list or required_path, which throw on
 * bad input. The wrapper registered for each entry resolves with the body's return value, and
 * turns any std::exception into a reject carrying its message.
 */
#include "framework/plugins/path_plugin.h"

#include <filesystem>

#include "framework/plugins/plugin_util.h"

namespace lanvora::framework::plugins {
namespace pathops {

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = path.front() == '/';
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> out;
  std::size_t i = 0;
  // Runs until i equals size, so the last segment is seen even when it is empty after a trailing
  // slash; when j is npos, i moves past the end and the loop stops.
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." cancels the previous real segment. At the root of an absolute path it is dropped,
      // and in a relative path with nothing to cancel it is kept: "a/../../b" gives "../b", and
      // "/../b" gives "/b".
      if (!out.empty() && out.back() != "..") out.pop_back();
      else if (!absolute) out.push_back(part);
      continue;
    }
    out.push_back(part);
  }
  std::string s = absolute ? "/" : "";
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (k) s += '/';
    s += out[k];
  }
  // An empty result becomes "/" for an absolute path, "./" for a relative path that ended in "/",
  // and "." otherwise; for example, "a/.." gives ".".
  if (s.empty()) return absolute ? "/" : (trailing ? "./" : ".");
  if (trailing && s != "/") s += '/';
  return s;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += p;
  }
  // Empty parts are skipped, so {"", "a", ""} gives "a"; when every part is empty the answer is
  // "." without normalising.
  return joined.empty() ? "." : normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, const std::string& cwd) {
  std::string acc;
  // Walks backwards, prepending each part, and stops at the first absolute part met, so {"/x",
  // "y", "/z", "w"} gives "/z/w".
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it->empty()) continue;
    acc = acc.empty() ? *it : *it + "/" + acc;
    if (it->front() == '/') break;
  }
  // A result that is still relative is placed under cwd; with no non-empty parts it is cwd itself.
  if (acc.empty() || acc.front() != '/') acc = acc.empty() ? cwd : cwd + "/" + acc;
  std::string n = normalize(acc);
  // The trailing "/" that normalize keeps is removed here, except for the root "/".
  if (n.size() > 1 && n.back() == '/') n.pop_back();
  return n;
}

namespace {
// The path without trailing separators ("/" stays "/").
std::string_view trim_trailing(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return p;
}
}  // namespace

std::string dirname(std::string_view path) {
  std::string_view p = trim_trailing(path);
  if (p.empty()) return ".";
  const auto slash = p.find_last_of('/');
  // With no slash the name lies in the current folder ("a" gives "."); "/a" leaves d empty and
  // gives "/", and "a/b//" gives "a".
  if (slash == std::string_view::npos) return ".";
  std::string_view d = trim_trailing(p.substr(0, slash));
  return d.empty() ? "/" : std::string(d);
}

std::string basename(std::string_view path, std::string_view ext) {
  std::string_view p = trim_trailing(path);
  if (p == "/") return "";
  const auto slash = p.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? p : p.substr(slash + 1);
  // The suffix is removed only when the name is longer than it, so ("a.txt", ".txt") gives "a" but
  // (".txt", ".txt") stays ".txt".
  if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext)) base.remove_suffix(ext.size());
  return std::string(base);
}

std::string extname(std::string_view path) {
  const std::string base = basename(path);
  const auto dot = base.find_last_of('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string::npos || dot == 0) return "";
  // The dot itself is dropped: "a.tar.gz" gives "gz".
  return base.substr(dot + 1);
}

}  // namespace pathops

namespace {

using nlohmann::json;

std::vector<std::string> string_list(const json& args, std::string_view key) {
  std::vector<std::string> out;
  auto it = args.find(key);
  // A key that is present but not an array also throws, and a single non-string element fails the
  // whole list.
  if (it == args.end() || !it->is_array()) throw std::runtime_error("missing required key " + std::string(key));
  for (const auto& p : *it) {
    if (!p.is_string()) throw std::runtime_error(std::string(key) + " must be a list of strings");
    out.push_back(p.get<std::string>());
  }
  return out;
}

std::string required_path(const json& args) {
  auto p = string_arg(args, "path");
  if (!p) throw std::runtime_error("missing required key path");
  return *p;
}

std::string current_dir() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  // When the current folder cannot be read, resolve works from "/".
  return ec ? "/" : cwd.string();
}

}  // namespace

void register_path_plugin(PluginRegistry& registry, const PluginEnv& env) {
  using Body = std::function<json(const json&)>;
  const std::pair<const char*, Body> ops[] = {
      {"resolve_directory",
       [env](const json& args) -> json {
         auto name = string_arg(args, "directory");
         if (!name) throw std::runtime_error("missing required key directory");
         auto dir = base_directory(*name, env);
         if (!dir) throw std::runtime_error("unknown base directory: " + *name);
         auto sub = string_arg(args, "path");
         // An absent or empty sub path answers the base folder unnormalised; otherwise the two are
         // joined and normalised, so "/h" with "x/../y" gives "/h/y".
         return sub && !sub->empty() ? pathops::join({*dir, *sub}) : *dir;
       }},
      {"join", [](const json& args) -> json { return pathops::join(string_list(args, "paths")); }},
      {"normalize", [](const json& args) -> json { return pathops::normalize(required_path(args)); }},
      {"resolve",
       [](const json& args) -> json { return pathops::resolve(string_list(args, "paths"), current_dir()); }},
      {"dirname", [](const json& args) -> json { return pathops::dirname(required_path(args)); }},
      {"basename",
       [](const json& args) -> json {
         return pathops::basename(required_path(args), string_arg(args, "ext").value_or(""));
       }},
      {"extname", [](const json& args) -> json { return pathops::extname(required_path(args)); }},
      {"is_absolute", [](const json& args) -> json { return required_path(args).starts_with('/'); }},
  };
  for (const auto& [name, body] : ops) {
    // The body is copied into each handler, since ops is a local array that ends with this
    // function.
    registry.add(std::string("path:") + name, [body = body](PluginCall& call) {
      try {
        call.responder.resolve(body(call.args));
      } catch (const std::exception& e) {
        call.responder.reject(e.what());
      }
    });
  }
}

}  // namespace lanvora::framework::plugins
