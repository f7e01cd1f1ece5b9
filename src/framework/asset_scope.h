#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lanvora::framework {

// The asset protocol serves local files to the pages at
// "lanvora-asset://localhost/<percent-encoded absolute path>", only inside its scope: the active
// grant's asset patterns, plus the paths picked in the file chooser during this run (its run-time
// additions). Without an active grant nothing is served.

// The local path named by an address's path part as it arrives, still percent-encoded
// ("/%2Fhome%2F..."). Nothing when it is malformed, not absolute or holds a NUL.
std::optional<std::string> asset_path_from_url_path(std::string_view url_path);

// Is the absolute `path` inside the scope, after resolving ".", ".." and symbolic links?
// "$RESOURCE" in the patterns stands for `resource_dir`.
bool asset_in_scope(const std::string& path, const std::string& resource_dir);

// The content type of a local file for the extension (letter case ignored): images only, anything
// else "application/octet-stream", so that no local document or script runs in a web view.
std::string local_file_content_type(std::string_view path);

}  // namespace lanvora::framework
