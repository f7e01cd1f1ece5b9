#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lanvora::services {

struct Asset {
  std::string browser_download_url;
  std::string name;
};

struct Release {
  std::string tag_name;
  std::string name;
  bool prerelease = false;
  std::uint64_t id = 0;
  std::vector<Asset> assets;
};

struct ReleaseParseError {
  std::string description;  // the fault and where the reader stood (line, column)
};

// Reads a releases API answer body (a JSON array of release records, each in object or array
// form) strictly and all or nothing: every release in body order, or one failure.
std::variant<std::vector<Release>, ReleaseParseError> parse_release_list(std::string_view body);

}  // namespace lanvora::services
