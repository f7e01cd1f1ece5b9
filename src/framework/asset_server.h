#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/asset_table.h"

namespace lanvora::framework {

// What the interface's custom scheme answers for one request.
struct AssetResponse {
  std::string path;          // the table key that was served (after the fallbacks)
  std::string content_type;
  std::string body;
};

// Content type by the file's extension.
std::string_view asset_content_type(std::string_view path);

// The policy with `hashes` added to its script-src directive (created from default-src's sources
// when the policy has none, so that adding hashes never takes away what it allowed).
std::string csp_with_hashes(std::string_view policy_directives, std::span<const CspHash> hashes);

// `html` with <meta http-equiv="Content-Security-Policy" content="policy"> first in its <head>.
std::string inject_csp_meta(std::string_view html, std::string_view policy);

// Origins named by the interface's content-security policy; an empty one is left out.
struct PolicyOrigins {
  std::string app;     // the interface's own origin, e.g. "lanvora://localhost"
  std::string bridge;  // the command bridge's origin
  std::string asset;   // the asset protocol's origin (local game covers)
};

// The interface's policy: own origin by default; scripts from it and by hash only (no inline
// handlers, no eval); styles from it and inline; images from it, the asset protocol and data:
// URLs; connections to it and the bridge; no frames, no plug-in objects.
std::string interface_content_security_policy(const PolicyOrigins& origins);

// Answers a request for `url_path` (the address path, query and fragment already dropped):
// the file, else path + ".html", else path + "/index.html", else "/index.html". HTML documents
// get `policy` (when not empty) with the table's hashes for that document. Nothing only when
// even "/index.html" is absent or undecodable.
std::optional<AssetResponse> serve_asset(const AssetTable& table, std::string_view url_path,
                                         std::string_view policy);

}  // namespace lanvora::framework
