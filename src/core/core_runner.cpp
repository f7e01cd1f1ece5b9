#include "core/core_runner.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "core/app_log.h"
#include "core/core_commands.h"
#include "core/exe_paths.h"
#include "platform/console.h"
#include "platform/exe_path.h"
#include "platform/path_constants.h"
#include "platform/process.h"
#include "platform/utf8.h"

namespace lanvora::core {
namespace {

// Splits a pipe's bytes into lines: a line ends at LF, which is dropped with one CR right before
// it; bytes after the last LF form a last line as they are. Each line must be valid UTF-8.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // Invalid: the line was not UTF-8 and is dropped; reading goes on with the next one.
  // Error: the pipe could not be read.
  enum class Result { Line, End, Invalid, Error };

  // On Invalid and Error, *error holds the description and the line's bytes are dropped.
  Result next(std::string& line, std::string* error) {
    line.clear();
    for (;;) {
      if (pos_ < len_) {
        const char* start = buf_ + pos_;
        const void* lf = std::memchr(start, '\n', len_ - pos_);
        if (lf) {
          size_t n = static_cast<const char*>(lf) - start;
          line.append(start, n);
          pos_ += n + 1;
          if (!line.empty() && line.back() == '\r') line.pop_back();
          return checked(line, error);
        }
        line.append(start, len_ - pos_);
        pos_ = len_;
      }
      if (!fill(error)) return Result::Error;
      if (len_ == 0) return line.empty() ? Result::End : checked(line, error);
    }
  }

  // Reads and drops the rest of the output, so that a writer still running is not stopped by a
  // broken pipe.
  void drain() {
    std::string ignored;
    while (fill(&ignored) && len_ > 0) {
    }
  }

 private:
  Result checked(std::string& line, std::string* error) {
    if (platform::is_valid_utf8(line)) return Result::Line;
    line.clear();
    *error = "stream did not contain valid UTF-8";
    return Result::Invalid;
  }

  // Refills the buffer; len_ == 0 at the end of the output.
  bool fill(std::string* error) {
    pos_ = len_ = 0;
    for (;;) {
      ssize_t n = ::read(fd_, buf_, sizeof buf_);
      if (n >= 0) {
        len_ = static_cast<size_t>(n);
        return true;
      }
      if (errno == EINTR) continue;
      *error = platform::os_error_text(errno);
      return false;
    }
  }

  int fd_;
  char buf_[8192];
  size_t pos_ = 0, len_ = 0;
};

std::string join_args(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line.push_back(' ');
    line += args[i];
  }
  return line;
}

}  // namespace

void core_runner_thread(RunnerCaptures c) {
  auto path = exe_dir_path(platform::kCoreProgramSuffix);
  std::string error = platform::os_error_text(ENOENT);
  std::optional<platform::Child> child;
  if (path) {
    child = platform::spawn({*path, c.args, platform::Stdio::Inherit, platform::Stdio::Pipe, platform::Stdio::Inherit},
                            &error);
  }
  if (!child) {
    platform::console_error_line("failed to execute process: " + error);
    return;
  }
  platform::console_line("child id: " + std::to_string(child->pid()));
  c.app.emit(c.id_event, child->pid());
  c.app.emit(c.output_event, join_args(c.args));

  LineReader reader(child->stdout_fd());
  bool drain = false;
  std::string line;
  for (;;) {
    auto r = reader.next(line, &error);
    if (r == LineReader::Result::End) break;
    // One undecodable line must not silence the core: it is recorded and dropped alone.
    if (r == LineReader::Result::Invalid) {
      app_error("error reading line: " + error);
      continue;
    }
    if (r == LineReader::Result::Error) {
      app_error("error reading line: " + error);
      drain = true;
      break;
    }
    if (!c.line_sender.send(std::move(line))) {
      app_error("error sending line: sending on a closed channel");
      drain = true;
      break;
    }
  }
  platform::console_line("end");
  c.line_sender.close();
  // On Windows a core writing into a closed pipe only gets an error; here it would be killed by
  // SIGPIPE. So the rest of its output is read and dropped instead of closing the pipe.
  if (drain) reader.drain();
  // Dropping the handle closes the pipe; the child is neither waited for nor stopped (it is
  // reaped in the background when it ends).
}

void core_output_forwarder_thread(ForwarderCaptures c) {
  std::deque<std::string> lines;
  while (c.line_receiver.receive(lines)) {
    for (auto& line : lines) c.app.emit(c.output_event, std::move(line));
  }
}

void run_command(framework::AppHandle app, std::vector<std::string> args, std::optional<bool> is_server) {
  bool server = is_server.value_or(false);
  std::string id_event = server ? "server-thread-id" : "thread-id";
  std::string output_event = server ? "server-command-output" : "command-output";
  auto [sender, receiver] = LineChannel::make();
  try {
    std::thread(core_runner_thread, RunnerCaptures{app, std::move(sender), std::move(args), id_event, output_event})
        .detach();
    std::thread(core_output_forwarder_thread, ForwarderCaptures{std::move(receiver), app, output_event}).detach();
  } catch (const std::system_error& e) {
    // Without a forwarder the runner's first send fails and it drains the core's output.
    platform::console_error_line(std::string("failed to spawn thread: ") + e.what());
  }
}

}  // namespace lanvora::core
