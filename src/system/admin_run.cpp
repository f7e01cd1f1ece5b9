#include "system/admin_run.h"

#include "platform/process.h"
#include "platform/process_async.h"
#include "platform/process_capture.h"
#include "util/ascii.h"

namespace lanvora::system {

using namespace lanvora::platform;

void run_to_end(std::vector<std::string> argv, std::function<void(std::optional<Captured>, const std::string&)> done) {
  SpawnRequest request;
  request.program = argv.front();
  request.args.assign(argv.begin() + 1, argv.end());
  request.in = Stdio::Null;
  request.out = Stdio::Pipe;
  request.err = Stdio::Pipe;
  std::string error;
  auto child = spawn(request, &error);
  if (!child) {
    done(std::nullopt, request.program + ": " + error);
    return;
  }
  capture_async(std::move(*child), std::move(done));
}

std::string not_installed(const std::string& program) { return program + ": not installed"; }

void run_as_administrator(std::string_view program_dirs, std::vector<std::string> command,
                          std::function<void(std::string error)> done) {
  // pkexec looks a relative name up on the caller's PATH, which may lack the administrator's
  // folders: it gets the program's full path.
  auto pkexec = find_program_in("pkexec", program_dirs);
  if (!pkexec) {
    done(not_installed("pkexec"));
    return;
  }
  command.insert(command.begin(), *pkexec);
  run_to_end(command, [done](std::optional<Captured> captured, const std::string& error) {
    if (!captured) {
      done(error);
      return;
    }
    if (captured->status.success()) {
      done("");
      return;
    }
    // pkexec says why it refused (authorisation dismissed or denied, no agent) on standard error.
    std::string reason(util::trim(captured->err, " \t\r\n"));
    if (reason.empty()) reason = util::trim(captured->out, " \t\r\n");
    if (reason.empty()) reason = platform::describe_end("pkexec", captured->status);
    done(reason);
  });
}

}  // namespace lanvora::system
