#include "core/core_runner.h"

#include <cerrno>
#include <cstdint>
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

// Whether every byte is ASCII, eight at a time.
bool all_ascii(const char* p, std::size_t n) {
  std::uint64_t acc = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    acc |= word;
  }
  for (; i < n; ++i) acc |= static_cast<unsigned char>(p[i]);
  return (acc & 0x8080808080808080ull) == 0;
}

// Splits a pipe's bytes into lines: a line ends at LF, which is dropped with one CR right before
// it; bytes after the last LF form a last line as they are. A line that is not valid UTF-8 is
// dropped and counted, and reading goes on with the next one.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  enum class Result { More, End, Error };

  // Reads one block and adds the lines it completes to `batch`; `*invalid` counts the lines
  // dropped. On Error, *error holds the description.
  Result read_into(LineBatch& batch, int* invalid, std::string* error) {
    ssize_t n;
    while ((n = ::read(fd_, buf_, sizeof buf_)) < 0) {
      if (errno == EINTR) continue;
      *error = platform::os_error_text(errno);
      return Result::Error;
    }
    if (n == 0) {
      if (!carry_.empty()) add(batch, carry_, false, invalid);
      carry_.clear();
      return Result::End;
    }
    const char* p = buf_;
    const char* const end = buf_ + n;
    // The common case, a block of ASCII text, needs no check line by line.
    const bool ascii = all_ascii(buf_, static_cast<std::size_t>(n));
    while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      const char* lf = static_cast<const char*>(found);
      std::string_view piece(p, static_cast<std::size_t>(lf - p));
      if (carry_.empty()) {
        add(batch, strip_cr(piece), ascii, invalid);
      } else {
        carry_.append(piece);
        add(batch, strip_cr(carry_), false, invalid);
        carry_.clear();
      }
      p = lf + 1;
    }
    carry_.append(p, static_cast<std::size_t>(end - p));
    return Result::More;
  }

  // Reads and drops the rest of the output, so that a writer still running is not stopped by a
  // broken pipe.
  void drain() {
    for (;;) {
      const ssize_t n = ::read(fd_, buf_, sizeof buf_);
      if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
  }

 private:
  static std::string_view strip_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  static void add(LineBatch& batch, std::string_view line, bool known_ascii, int* invalid) {
    if (known_ascii || platform::is_valid_utf8(line)) {
      batch.add(line);
    } else {
      ++*invalid;
    }
  }

  int fd_;
  char buf_[64 * 1024];
  std::string carry_;  // the start of a line that the next block goes on with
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
    // No core, so no output: the interface learns of the failed start from the end event alone.
    c.app.emit(c.end_event, {{"pid", 0}, {"code", nullptr}, {"signal", nullptr}, {"error", error}});
    return;
  }
  platform::console_line("child id: " + std::to_string(child->pid()));
  c.app.emit(c.id_event, child->pid());
  c.app.emit(c.output_event, join_args(c.args));

  LineReader reader(child->stdout_fd());
  bool drain = false;
  LineBatch batch;
  for (;;) {
    int invalid = 0;
    const auto r = reader.read_into(batch, &invalid, &error);
    // One undecodable line must not silence the core: it is recorded and dropped alone.
    for (; invalid > 0; --invalid) app_error("error reading line: stream did not contain valid UTF-8");
    // What one read completed goes over as one batch.
    if (!batch.empty() && !c.line_sender.send(batch)) {
      app_error("error sending line: sending on a closed channel");
      drain = true;
      break;
    }
    if (r == LineReader::Result::End) break;
    if (r == LineReader::Result::Error) {
      app_error("error reading line: " + error);
      drain = true;
      break;
    }
  }
  platform::console_line("end");
  c.line_sender.close();
  // On Windows a core writing into a closed pipe only gets an error; here it would be killed by
  // SIGPIPE. So the rest of its output is read and dropped instead of closing the pipe.
  if (drain) reader.drain();
  // A core may close its output and go on running: its end is what it reports, whenever that
  // comes. Waiting reads the status that the child's background reaper records, so it neither
  // reaps nor races with anything else that reaps or stops the child.
  c.end.set_value(CoreEnd{child->pid(), child->wait()});
}

nlohmann::json core_end_payload(const CoreEnd& end) {
  nlohmann::json payload{{"pid", end.pid}, {"code", nullptr}, {"signal", nullptr}};
  if (end.status.code) {
    payload["code"] = *end.status.code;
  } else {
    payload["signal"] = end.status.signal;
  }
  return payload;
}

void core_output_forwarder_thread(ForwarderCaptures c) {
  LineBatch lines;
  // One payload whose text is overwritten for each line, so emitting allocates nothing per line.
  nlohmann::json payload = std::string();
  auto& text = payload.get_ref<std::string&>();
  while (c.line_receiver.receive(lines)) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      text.assign(lines.line(i));
      c.app.emit(c.output_event, payload);
    }
  }
  // Every line is out; the end comes last. A runner that ended without a core, or before its
  // core ended, leaves the promise broken and there is nothing to announce.
  try {
    const CoreEnd end = c.end.get();
    c.app.emit(c.end_event, core_end_payload(end));
  } catch (const std::future_error&) {
  }
}

void run_command(framework::AppHandle app, std::vector<std::string> args, std::optional<bool> is_server) {
  bool server = is_server.value_or(false);
  std::string id_event = server ? "server-thread-id" : "thread-id";
  std::string output_event = server ? "server-command-output" : "command-output";
  std::string end_event = server ? "server-command-exit" : "command-exit";
  auto [sender, receiver] = LineChannel::make();
  std::promise<CoreEnd> end;
  std::future<CoreEnd> ended = end.get_future();
  try {
    std::thread(core_runner_thread, RunnerCaptures{app, std::move(sender), std::move(args), id_event, output_event,
                                                   end_event, std::move(end)})
        .detach();
    std::thread(core_output_forwarder_thread,
                ForwarderCaptures{std::move(receiver), app, output_event, end_event, std::move(ended)})
        .detach();
  } catch (const std::system_error& e) {
    // Without a forwarder the runner's first send fails and it drains the core's output.
    platform::console_error_line(std::string("failed to spawn thread: ") + e.what());
  }
}

}  // namespace lanvora::core
