/*
 * Turns an asset-protocol address into a local path, decides whether the active grant lets that
 * path be served, and picks the content type it is served with. asset_path_from_url_path decodes
 * the address first; asset_in_scope then resolves the result and tests it against the grant's
 * asset patterns, then against the paths added during the run. local_file_content_type depends
 * only on the path's extension.
 */
#include "framework/asset_scope.h"

#include <algorithm>

#include "framework/acl/acl.h"
#include "util/ascii.h"

namespace lanvora::framework {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> asset_path_from_url_path(std::string_view url_path) {
  if (url_path.starts_with('/')) url_path.remove_prefix(1);
  std::string out;
  for (std::size_t i = 0; i < url_path.size(); ++i) {
    char c = url_path[i];
    if (c == '%') {
      // A "%" needs two more characters: for "%2" at the end, i + 2 equals the size and the
      // address is refused.
      if (i + 2 >= url_path.size()) return std::nullopt;
      const int hi = hex_value(url_path[i + 1]), lo = hex_value(url_path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // Tested after decoding, so an encoded "%00" is refused as well as a literal NUL.
    if (c == '\0') return std::nullopt;
    out += c;
  }
  // The leading "/" of the address was dropped above, so the absolute path must come from the
  // decoded text: "/%2Fhome%2Fa.png" gives "/home/a.png".
  if (!out.starts_with('/')) return std::nullopt;
  return out;
}

bool asset_in_scope(const std::string& path, const std::string& resource_dir) {
  const auto authority = acl::active_authority();
  if (!authority) return false;
  const auto resolved = acl::resolve_path(path);
  if (!resolved) return false;
  // When the resource folder cannot be resolved, no pattern can match, but the run-time additions
  // still apply.
  const auto root = acl::resolve_path(resource_dir);
  for (const auto& pattern : authority->capability().assets)
    if (root && acl::path_matches(pattern, *resolved, *root)) return true;
  return authority->runtime_allowed(*resolved);
}

std::string local_file_content_type(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name: "/a.b/c" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "application/octet-stream";
  const std::string ext = util::ascii_lower(path.substr(dot + 1));
  static const std::pair<const char*, const char*> types[] = {
      {"png", "image/png"},   {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"webp", "image/webp"}, {"bmp", "image/bmp"},   {"ico", "image/x-icon"}, {"avif", "image/avif"},
  };
  for (const auto& [e, type] : types)
    if (ext == e) return type;
  return "application/octet-stream";
}

}  // namespace lanvora::framework
