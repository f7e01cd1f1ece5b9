// Placeholder bodies until the release services land.
#include "services/service_commands.h"

namespace lanvora::services {
GameReleaseLink fetch_game_releases() { return {"", ""}; }
std::vector<std::vector<ReleaseAssetRow>> fetch_lanvora_list() { return {}; }
std::optional<std::string> download_lanvora_zip(framework::AppHandle, std::string, std::string) {
  return std::string("download is not available");
}
std::string fetch_nodes_list(std::uint64_t, std::uint64_t) { return ""; }
}  // namespace lanvora::services
