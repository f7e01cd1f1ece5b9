/*
 * Keeps one process-wide log state behind a mutex: the level threshold, whether to echo to
 * standard output, the open log files, and the extra sinks keyed by id. install opens every file
 * target first and only then swaps the whole set in under the lock, so a failed install leaves the
 * earlier setup in place. write stamps a record and drops it when it is less severe than the
 * threshold. Otherwise it formats one line for stdout and the files, flushing each, and then hands
 * the record to every sink.
 */
#include "framework/log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/exe_path.h"

namespace lanvora::framework::log {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { if (f) std::fclose(f); }
};

struct State {
  std::mutex mutex;
  Level level = Level::Trace;
  bool to_stdout = false;
  std::vector<std::unique_ptr<FILE, FileCloser>> files;
  std::map<int, Sink> sinks;
  int next_sink = 1;
};

State& state() {
  static State* s = new State();  // outlives every thread that may still log at exit
  return *s;
}

std::optional<std::string> open_file_target(const std::string& folder, const Settings& settings,
                                             std::unique_ptr<FILE, FileCloser>* out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return "failed to create log folder " + folder + ": " + ec.message();
  const std::string path = folder + "/" + settings.file_name + ".log";
  // A missing file sets `ec`, and that case simply opens a fresh file below; only an existing file
  // over the limit is removed.
  auto size = fs::file_size(path, ec);
  if (!ec && size > settings.max_file_size) {
    fs::remove(path, ec);
    if (ec) return "failed to remove log file " + path + ": " + ec.message();
  }
  // "a" appends to the file; the "e" flag (a glibc extension) opens it close-on-exec, so child
  // processes do not inherit the descriptor.
  FILE* f = std::fopen(path.c_str(), "ae");
  if (!f) return "failed to open log file " + path + ": " + platform::os_error_text(errno);
  out->reset(f);
  return std::nullopt;
}

}  // namespace

const char* level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  // Reached only by a value outside the five enumerators.
  return "ERROR";
}

std::string format_record(const Record& record) {
  std::time_t t = std::chrono::system_clock::to_time_t(record.time);
  std::tm tm{};
  // gmtime_r gives UTC, so records are stamped the same whatever the local time zone.
  gmtime_r(&t, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string line = stamp;
  line += "[";
  line += record.target;
  line += "][";
  line += level_name(record.level);
  line += "] ";
  line += record.message;
  return line;
}

void write(Level level, std::string_view target, std::string_view message) {
  State& s = state();
  // The time is taken before the lock, so a record waiting on the mutex keeps the moment it was
  // written.
  Record record{level, std::string(target), std::string(message), std::chrono::system_clock::now()};
  std::lock_guard lock(s.mutex);
  // Severity grows with the enum value (Error 1 to Trace 5): with the threshold at Info (3), Debug
  // (4) and Trace (5) are dropped.
  if (static_cast<int>(level) > static_cast<int>(s.level)) return;
  if (s.to_stdout || !s.files.empty()) {
    const std::string line = format_record(record) + "\n";
    if (s.to_stdout) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    }
    for (auto& f : s.files) {
      std::fwrite(line.data(), 1, line.size(), f.get());
      std::fflush(f.get());
    }
  }
  // Sinks run while the non-recursive mutex is held, so a sink must not log or add or remove sinks
  // itself, or it deadlocks.
  for (auto& [id, sink] : s.sinks) sink(record);
}

std::optional<std::string> install(const Settings& settings) {
  std::vector<std::unique_ptr<FILE, FileCloser>> files;
  bool to_stdout = false;
  for (const Target& target : settings.targets) {
    switch (target.kind) {
      case Target::Kind::Stdout:
        to_stdout = true;
        break;
      case Target::Kind::LogDir:
      case Target::Kind::Folder: {
        const std::string& folder = target.kind == Target::Kind::LogDir ? settings.log_dir : target.folder;
        std::unique_ptr<FILE, FileCloser> file;
        // On the first failing target, the files opened so far are closed by their unique_ptrs and
        // the installed state is not touched.
        if (auto err = open_file_target(folder, settings, &file)) return err;
        files.push_back(std::move(file));
        break;
      }
    }
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.level = settings.level;
  s.to_stdout = to_stdout;
  s.files = std::move(files);
  return std::nullopt;
}

int add_sink(Sink sink) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Ids start at 1 and only grow, so a removed id is never handed out again.
  int id = s.next_sink++;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void remove_sink(int id) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
}

}  // namespace lanvora::framework::log
