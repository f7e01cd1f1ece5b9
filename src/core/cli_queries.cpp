/*
 * Queries the command-line client beside the executable for peers, connections, proxy and routes,
 * each answered as its JSON output text. Failures are reported through fixed marker strings.
 */
#include <vector>

#include "core/app_log.h"
#include "core/core_commands.h"
#include "core/exe_paths.h"
#include "core/text.h"
#include "platform/path_constants.h"
#include "platform/process.h"
#include "platform/utf8.h"

namespace lanvora::core {
namespace {

// Runs the command-line client once and answers its trimmed output, `failure_marker` when it
// exits with an error (its standard error becomes the record), "" when it cannot be run.
std::string query_cli(std::vector<std::string> args, const char* start_error, const char* failure_marker) {
  // With no program path, no child or capture follows, and the call falls through to the start
  // error below.
  auto path = exe_dir_path(platform::kCliProgramSuffix);
  std::optional<platform::Child> child;
  if (path) {
    child = platform::spawn(
        {*path, std::move(args), platform::Stdio::Inherit, platform::Stdio::Pipe, platform::Stdio::Pipe}, nullptr);
  }
  std::optional<platform::Captured> captured;
  if (child) captured = platform::capture(*child, std::nullopt, nullptr);
  if (!captured) {
    app_error(start_error);
    return "";
  }
  // Output is decoded lossily, with invalid bytes becoming U+FFFD, before trimming.
  if (captured->status.success()) return trim_white_space(platform::from_utf8_lossy(captured->out));
  app_error(trim_white_space(platform::from_utf8_lossy(captured->err)));
  return failure_marker;
}

constexpr const char* kMemberListError = "get member list error";

}  // namespace

std::string get_members_by_cli() {
  // For example, the client runs as "-o json peer list"; a non-zero exit answers the connect
  // marker. The three member queries share one start error text.
  return query_cli({"-o", "json", "peer", "list"}, kMemberListError, "_LanvoraGameCliFailedToConnect_");
}

std::string get_members_connections_cli() {
  return query_cli({"-v", "-o", "json", "peer"}, kMemberListError, "_LanvoraGameCliFailedToGetConnections_");
}

std::string get_members_proxy() {
  return query_cli({"-o", "json", "proxy"}, kMemberListError, "_LanvoraGameCliFailedToGetProxy_");
}

std::string get_route_by_cli() {
  return query_cli({"-o", "json", "route"}, "get route list error", "_LanvoraGameCliFailedToConnect_");
}

}  // namespace lanvora::core
