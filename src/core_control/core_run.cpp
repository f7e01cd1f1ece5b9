#include "core_control/core_run.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#include "core_control/app_log.h"
#include "core_control/core_commands.h"
#include "core_control/exe_paths.h"
#include "platform/console.h"
#include "platform/exe_path.h"
#include "platform/path_constants.h"
#include "platform/process.h"
#include "util/fd_io.h"
#include "util/line_splitter.h"
#include "util/utf8.h"

namespace lanvora::core_control {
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

// Reads a pipe's lines block by block. A line that is not valid UTF-8 is dropped and counted,
// and reading goes on with the next one.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  enum class Result { More, End, Error };

  // Reads one block and adds the lines it completes to `batch`; `*invalid` counts the lines
  // dropped. On Error, *error holds the description.
  Result read_into(LineBatch& batch, int* invalid, std::string* error) {
    const ssize_t n = util::read_some(fd_, buf_, sizeof buf_);
    if (n < 0) {
      *error = platform::os_error_text(errno);
      return Result::Error;
    }
    if (n == 0) {
      lines_.finish([&](std::string_view line, bool) { add(batch, line, false, invalid); });
      return Result::End;
    }
    // The common case, a block of ASCII text, needs no check line by line.
    const bool ascii = all_ascii(buf_, static_cast<std::size_t>(n));
    lines_.feed(std::string_view(buf_, static_cast<std::size_t>(n)),
                [&](std::string_view line, bool joined) { add(batch, line, ascii && !joined, invalid); });
    return Result::More;
  }

  // Reads and drops the rest of the output, so that a writer still running is not stopped by a
  // broken pipe.
  void drain() {
    while (util::read_some(fd_, buf_, sizeof buf_) > 0) {
    }
  }

 private:
  static void add(LineBatch& batch, std::string_view line, bool known_ascii, int* invalid) {
    if (known_ascii || util::is_valid_utf8(line)) {
      batch.add(line);
    } else {
      ++*invalid;
    }
  }

  int fd_;
  char buf_[64 * 1024];
  util::LineSplitter lines_;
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

CoreEvents core_events(bool is_server) {
  if (is_server) return {"server-thread-id", "server-command-output", "server-command-exit"};
  return {"thread-id", "command-output", "command-exit"};
}

CoreRun::CoreRun(framework::AppHandle app, std::vector<std::string> args, CoreEvents events)
    : app_(std::move(app)), args_(std::move(args)), events_(std::move(events)) {
  auto [sender, receiver] = LineChannel::make();
  sender_.emplace(std::move(sender));
  receiver_.emplace(std::move(receiver));
}

void CoreRun::start(framework::AppHandle app, std::vector<std::string> args, CoreEvents events) {
  auto run = std::make_shared<CoreRun>(std::move(app), std::move(args), std::move(events));
  try {
    std::thread([run] { run->read_output(); }).detach();
  } catch (const std::system_error& e) {
    platform::console_error_line(std::string("failed to spawn thread: ") + e.what());
    return;
  }
  try {
    std::thread([run] { run->forward_output(); }).detach();
  } catch (const std::system_error& e) {
    // Without a forwarder the reader's first send fails and it drains the core's output.
    run->receiver_.reset();
    platform::console_error_line(std::string("failed to spawn thread: ") + e.what());
  }
}

void CoreRun::read_output() {
  auto path = exe_dir_path(platform::kCoreProgramSuffix);
  std::string error = platform::os_error_text(ENOENT);
  std::optional<platform::Child> child;
  if (path) {
    child = platform::spawn({*path, args_, platform::Stdio::Inherit, platform::Stdio::Pipe, platform::Stdio::Inherit},
                            &error);
  }
  if (!child) {
    platform::console_error_line("failed to execute process: " + error);
    // No core, so no output: the interface learns of the failed start from the end event alone.
    app_.emit(events_.end, {{"pid", 0}, {"code", nullptr}, {"signal", nullptr}, {"error", error}});
    sender_.reset();
    end_.set_value(std::nullopt);
    return;
  }
  platform::console_line("child id: " + std::to_string(child->pid()));
  app_.emit(events_.pid, child->pid());
  app_.emit(events_.output, join_args(args_));

  LineReader reader(child->stdout_fd());
  bool drain = false;
  LineBatch batch;
  for (;;) {
    int invalid = 0;
    const auto r = reader.read_into(batch, &invalid, &error);
    // One undecodable line must not silence the core: it is recorded and dropped alone.
    for (; invalid > 0; --invalid) app_error("error reading line: stream did not contain valid UTF-8");
    // What one read completed goes over as one batch.
    if (!batch.empty() && !sender_->send(batch)) {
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
  sender_.reset();
  // On Windows a core writing into a closed pipe only gets an error; here it would be killed by
  // SIGPIPE. So the rest of its output is read and dropped instead of closing the pipe.
  if (drain) reader.drain();
  // A core may close its output and go on running: its end is what it reports, whenever that
  // comes. Waiting reads the status that the child's background reaper records, so it neither
  // reaps nor races with anything else that reaps or stops the child.
  end_.set_value(CoreEnd{child->pid(), child->wait()});
}

void CoreRun::forward_output() {
  LineBatch lines;
  // One payload whose text is overwritten for each line, so emitting allocates nothing per line.
  nlohmann::json payload = std::string();
  auto& text = payload.get_ref<std::string&>();
  while (receiver_->receive(lines)) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      text.assign(lines.line(i));
      app_.emit(events_.output, payload);
    }
  }
  // Every line is out; the end comes last.
  if (const auto end = end_.get_future().get()) app_.emit(events_.end, core_end_payload(*end));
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

void run_command(framework::AppHandle app, std::vector<std::string> args, std::optional<bool> is_server) {
  CoreRun::start(std::move(app), std::move(args), core_events(is_server.value_or(false)));
}

}  // namespace lanvora::core_control
