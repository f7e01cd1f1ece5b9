#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanvora::framework::log {

enum class Level { Error = 1, Warn, Info, Debug, Trace };

struct Record {
  Level level;
  std::string target;
  std::string message;
  std::chrono::system_clock::time_point time;
};

// One log target of the log plug-in.
struct Target {
  enum class Kind { Stdout, LogDir, Folder } kind;
  std::string folder;  // for Folder
};

struct Settings {
  std::vector<Target> targets;
  std::string file_name;          // without ".log"
  std::uint64_t max_file_size = 40000;
  Level level = Level::Trace;     // records less severe than this are dropped
  std::string log_dir;            // the application log folder, for Kind::LogDir
};

// Writes a record to every installed target that lets its level pass. Callable from any thread.
void write(Level level, std::string_view target, std::string_view message);
inline void error(std::string_view target, std::string_view message) { write(Level::Error, target, message); }

// The record line: "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message" in UTC.
std::string format_record(const Record& record);

// Installs the log plug-in's targets. A file target whose file is larger than the maximum size
// is deleted and begun anew (once, here). Answers the error that stopped it, if any.
std::optional<std::string> install(const Settings& settings);

// Extra observers (tests, the interface's log forwarding). They see the records that pass the level.
using Sink = std::function<void(const Record&)>;
int add_sink(Sink sink);
void remove_sink(int id);

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
const char* level_name(Level level);

}  // namespace lanvora::framework::log
