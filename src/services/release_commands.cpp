// The two look-ups on the releases API: the core's release files and the launcher's newest release.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core_control/app_log.h"
#include "services/http_client.h"
#include "services/release_records.h"
#include "services/service_commands.h"
#include "services/service_settings.h"
#include "services/user_agent.h"

namespace lanvora::services {
namespace {

// Release files of this platform carry this in their asset name.
constexpr std::string_view kCoreAssetMarker = "linux-x86_64";

std::variant<http::Response, http::Failure> get_releases(std::string_view path) {
  return http::get(releases_api_base() + std::string(path), {{"User-Agent", random_user_agent()}});
}

// The core's releases, or why there are none to offer: the window says that reason.
std::variant<std::vector<Release>, std::string> fetch_core_releases() {
  auto answer = get_releases("/repos/lanvora/lanvora/releases");
  if (auto* failure = std::get_if<http::Failure>(&answer)) return failure->description;
  const auto& response = std::get<http::Response>(answer);
  auto parsed = parse_release_list(response.body);
  if (auto* error = std::get_if<ReleaseParseError>(&parsed)) {
    // An answer that is no list is usually the API's refusal (rate limit, outage): its status says more.
    const long status = response.head.status;
    if (!http::is_success_status(status)) return "HTTP " + http::status_text(status);
    return "error decoding response body: " + error->description;
  }
  return std::get<std::vector<Release>>(std::move(parsed));
}

}  // namespace

std::variant<std::vector<std::vector<ReleaseAssetRow>>, std::string> fetch_lanvora_list() {
  auto fetched = fetch_core_releases();
  if (auto* reason = std::get_if<std::string>(&fetched)) return *reason;
  const auto& releases = std::get<std::vector<Release>>(fetched);
  std::vector<std::vector<ReleaseAssetRow>> answer;
  answer.reserve(releases.size());
  for (const Release& release : releases) {
    auto& rows = answer.emplace_back();
    for (const Asset& asset : release.assets) {
      if (asset.name.find(kCoreAssetMarker) == std::string::npos) continue;
      rows.push_back({release.tag_name, asset.name, asset.browser_download_url, release.prerelease ? "true" : "false"});
    }
  }
  return answer;
}

GameReleaseLink fetch_game_releases() {
  auto answer = get_releases("/repos/Lanvora/LanvoraGame/releases");
  if (auto* failure = std::get_if<http::Failure>(&answer)) {
    if (failure->stage == http::FailureStage::Send) {
      app_error("failed to get game release");
    } else {
      app_error("game release " + failure->description);
    }
    return {"", ""};
  }
  auto parsed = parse_release_list(std::get<http::Response>(answer).body);
  auto* releases = std::get_if<std::vector<Release>>(&parsed);
  if (releases == nullptr) {
    app_error("game release error decoding response body");
    return {"", ""};
  }
  if (releases->empty() || releases->front().assets.empty()) return {"", ""};
  const Release& newest = releases->front();
  return {newest.tag_name, newest.assets.front().browser_download_url};
}

}  // namespace lanvora::services
