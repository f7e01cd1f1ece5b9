#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/app_handle.h"

namespace lanvora::services {

// [tag, download URL of the first asset] of the launcher's newest release; both empty when none.
using GameReleaseLink = std::array<std::string, 2>;
// [tag, asset name, asset download URL, "true"/"false" pre-release].
using ReleaseAssetRow = std::array<std::string, 4>;

GameReleaseLink fetch_game_releases();
// One list of rows per core release, newest first; or, when the look-up failed, why.
std::variant<std::vector<std::vector<ReleaseAssetRow>>, std::string> fetch_lanvora_list();
// Downloads (or takes from the cache) a core release zip and installs it. Nothing when the call
// answers null; a text when the task ended early, which rejects the call with it.
std::optional<std::string> download_lanvora_zip(framework::AppHandle app, std::string download_url,
                                                std::string file_name);
std::string fetch_nodes_list(std::uint64_t page, std::uint64_t limit);

}  // namespace lanvora::services
