#include <vector>

#include "core_control/app_log.h"
#include "core_control/core_commands.h"
#include "core_control/exe_paths.h"
#include "core_control/text.h"
#include "platform/path_constants.h"
#include "platform/process.h"
#include "platform/process_async.h"
#include "util/utf8.h"

namespace lanvora::core_control {
namespace {

// Runs the command-line client once and answers its trimmed output, `failure_marker` when it
// exits with an error (its standard error becomes the record), "" when it cannot be run. No
// thread waits for the client: the answer goes out when its end has been seen.
void query_cli(std::vector<std::string> args, const char* start_error, const char* failure_marker,
               CliAnswer done) {
  auto path = exe_dir_path(platform::kCliProgramSuffix);
  std::optional<platform::Child> child;
  if (path) {
    child = platform::spawn(
        {*path, std::move(args), platform::Stdio::Inherit, platform::Stdio::Pipe, platform::Stdio::Pipe}, nullptr);
  }
  if (!child) {
    app_error(start_error);
    done("");
    return;
  }
  platform::capture_async(std::move(*child), [start_error, failure_marker, done = std::move(done)](
                                                 std::optional<platform::Captured> captured, const std::string&) {
    if (!captured) {
      app_error(start_error);
      done("");
    } else if (captured->status.success()) {
      done(trim_white_space(util::from_utf8_lossy(captured->out)));
    } else {
      app_error(trim_white_space(util::from_utf8_lossy(captured->err)));
      done(failure_marker);
    }
  });
}

constexpr const char* kMemberListError = "get member list error";

}  // namespace

void get_members_by_cli(CliAnswer done) {
  query_cli({"-o", "json", "peer", "list"}, kMemberListError, "_LanvoraGameCliFailedToConnect_", std::move(done));
}

void get_members_connections_cli(CliAnswer done) {
  query_cli({"-v", "-o", "json", "peer"}, kMemberListError, "_LanvoraGameCliFailedToGetConnections_", std::move(done));
}

void get_members_proxy(CliAnswer done) {
  query_cli({"-o", "json", "proxy"}, kMemberListError, "_LanvoraGameCliFailedToGetProxy_", std::move(done));
}

void get_route_by_cli(CliAnswer done) {
  query_cli({"-o", "json", "route"}, "get route list error", "_LanvoraGameCliFailedToConnect_", std::move(done));
}

}  // namespace lanvora::core_control
