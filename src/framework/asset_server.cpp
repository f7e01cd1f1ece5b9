/*
 * Produces the embedded interface's answers: a content type by extension, the interface's
 * content-security policy, and that policy delivered as a meta tag inside HTML documents.
 * serve_asset finds the file in the AssetTable through a chain of fallbacks. For an HTML document
 * it merges the table's hashes into the script-src directive with csp_with_hashes, then places the
 * result with inject_csp_meta.
 */
#include "framework/asset_server.h"

#include <vector>

#include "framework/html_scan.h"
#include "util/ascii.h"

namespace lanvora::framework {
namespace {

using util::ascii_lower;
using util::trim;

struct Directive {
  std::string name;  // lower case
  std::string text;  // the directive as written, trimmed
};

// Splits at ";", trims each part and drops empty parts. The name is the part's first word in lower
// case, and the text keeps the original spelling: "Default-Src 'self' ;; img-src *" gives
// {default-src, "Default-Src 'self'"} and {img-src, "img-src *"}.
std::vector<Directive> split_policy(std::string_view policy) {
  std::vector<Directive> out;
  while (!policy.empty()) {
    const std::size_t semi = policy.find(';');
    const std::string_view part = trim(policy.substr(0, semi));
    policy = semi == std::string_view::npos ? std::string_view{} : policy.substr(semi + 1);
    if (part.empty()) continue;
    const std::size_t sp = part.find_first_of(" \t\n\r\f");
    out.push_back({ascii_lower(part.substr(0, sp)), std::string(part)});
  }
  return out;
}

// Matches only a whole token bounded by a space, a tab or either end, so 'sha256-a' is not found
// inside 'sha256-ab'.
bool has_source(std::string_view directive, std::string_view source) {
  std::size_t i = 0;
  while ((i = directive.find(source, i)) != std::string_view::npos) {
    const std::size_t end = i + source.size();
    const bool starts = i == 0 || directive[i - 1] == ' ' || directive[i - 1] == '\t';
    const bool ends = end == directive.size() || directive[end] == ' ' || directive[end] == '\t';
    if (starts && ends) return true;
    i = end;
  }
  return false;
}

// Only "&" and the double quote are escaped, enough for a value placed inside a double-quoted
// attribute.
std::string escape_attribute(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Only `s` is lowered, so `suffix` must already be lower case.
bool ends_with_ci(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && ascii_lower(s.substr(s.size() - suffix.size())) == suffix;
}

}  // namespace

std::string_view asset_content_type(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},   {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript"},              {".mjs", "text/javascript"},
      {".css", "text/css"},                    {".json", "application/json"},
      {".png", "image/png"},                   {".ico", "image/x-icon"},
      {".svg", "image/svg+xml"},               {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},                 {".webp", "image/webp"},
      {".woff2", "font/woff2"},                {".woff", "font/woff"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The first extension in table order that ends the path wins.
  for (const auto& [ext, type] : kTypes)
    if (ends_with_ci(path, ext)) return type;
  return "application/octet-stream";
}

std::string csp_with_hashes(std::string_view policy_directives, std::span<const CspHash> hashes) {
  std::vector<Directive> dirs = split_policy(policy_directives);
  Directive* script = nullptr;
  const Directive* fallback = nullptr;
  for (auto& d : dirs) {
    // Only the first directive of each name is used; later duplicates stay in the output as
    // written.
    if (d.name == "script-src" && !script) script = &d;
    if (d.name == "default-src" && !fallback) fallback = &d;
  }
  if (!script) {
    std::string text = "script-src";
    // Copies default-src's sources: "default-src 'self' x" gives "script-src 'self' x". The
    // lower-case name has the same length as the written one, so the cut lands right after the
    // name.
    if (fallback) text += fallback->text.substr(fallback->name.size());
    // This push may reallocate the vector, invalidating `fallback`, which is not read after this
    // point.
    dirs.push_back({"script-src", std::move(text)});
    script = &dirs.back();
  }
  // A hash already in the directive is not added a second time.
  for (const CspHash& h : hashes)
    if (!has_source(script->text, h.value)) (script->text += ' ') += h.value;

  std::string out;
  // Directives are rejoined in their original order, so a created script-src comes last.
  for (const auto& d : dirs) {
    if (!out.empty()) out += "; ";
    out += d.text;
  }
  return out;
}

std::string inject_csp_meta(std::string_view html, std::string_view policy) {
  const std::string meta =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escape_attribute(policy) + "\">";
  // Into <head>; without one, right after <html> or a leading doctype, where the parser still
  // places it in the implied head.
  std::size_t at = 0;
  // The meta tag goes right after the end of the start tag that was found.
  if (auto head = find_start_tag(html, "head")) {
    at = head->end;
  } else if (auto root = find_start_tag(html, "html")) {
    at = root->end;
  } else if (std::string_view t = trim(html); ascii_lower(t.substr(0, 9)) == "<!doctype") {
    const std::size_t close = html.find('>');
    at = close == std::string_view::npos ? 0 : close + 1;
  }
  std::string out;
  out.reserve(html.size() + meta.size());
  out.append(html.substr(0, at)).append(meta).append(html.substr(at));
  return out;
}

std::string interface_content_security_policy(const PolicyOrigins& o) {
  // Each non-empty origin is added with a leading space; with an empty `app`, "default-src"
  // becomes "default-src 'self'".
  const auto sources = [](std::initializer_list<std::string_view> list) {
    std::string s;
    for (std::string_view v : list)
      if (!v.empty()) (s += ' ') += v;
    return s;
  };
  return "default-src" + sources({"'self'", o.app}) +
         "; script-src" + sources({"'self'", o.app}) +
         "; style-src" + sources({"'self'", o.app, "'unsafe-inline'"}) +
         "; img-src" + sources({"'self'", o.app, o.asset, "data:"}) +
         "; connect-src" + sources({"'self'", o.app, o.bridge}) +
         "; frame-src 'none'; object-src 'none'";
}

std::optional<AssetResponse> serve_asset(const AssetTable& table, std::string_view url_path,
                                         std::string_view policy) {
  if (!url_path.empty() && url_path.front() == '/') url_path.remove_prefix(1);
  // An empty path means "index.html". "/docs" is tried as "/docs", then "/docs.html", then
  // "/docs/index.html", then "/index.html".
  const std::string path = url_path.empty() ? std::string("index.html") : std::string(url_path);
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                    "/index.html"};
  for (const std::string& key : candidates) {
    std::optional<std::string> body = table.get(key);
    // A key that is absent, or whose stream does not decode, falls through to the next candidate.
    if (!body) continue;
    // The type comes from the key actually served, so a fallback to "/index.html" is answered as
    // HTML.
    AssetResponse r{key, std::string(asset_content_type(key)), std::move(*body)};
    if (!policy.empty() && r.content_type.starts_with("text/html")) {
      const std::vector<CspHash> hashes = table.csp_hashes(key);
      r.body = inject_csp_meta(r.body, csp_with_hashes(policy, hashes));
    }
    return r;
  }
  return std::nullopt;
}

}  // namespace lanvora::framework
