#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/plugin.h"
#include "platform/process.h"

namespace lanvora::framework::acl {

// One argument position of a shell entry: a POSIX extended regular expression that the whole
// argument must match. "$RESOURCE" in it stands for the program folder (inserted escaped).
struct ArgRule {
  std::string pattern;
};
using ArgForm = std::vector<ArgRule>;

// A program that this system lacks, served by the launcher itself: it gets the checked arguments
// and calls `done` once with the exit code and output the program would give. Runs on a worker.
using BuiltinProgram =
    std::function<void(const std::vector<std::string>& args, const std::function<void(platform::Captured)>& done)>;

// A program the interface may run by name.
struct ShellEntry {
  std::string name;     // the name the interface asks for
  std::string program;  // "$RESOURCE/..." or a name found on the search path; "" = none on this system
  std::vector<ArgForm> forms;  // accepted argument lists; a call must fit one of them
  // Arguments replaced, after the check, by what this system's program expects (e.g. "-n" -> "-c").
  std::map<std::string, std::string> arg_rewrite;
  BuiltinProgram builtin = {};  // set: served by the launcher, `program` unused
  // This system's counterpart prints UTF-8, whatever encoding the page names for the Windows one.
  bool utf8_output = false;
};

// Path patterns: an optional leading "$RESOURCE", then components where "*" is one level of names
// (glob characters allowed inside a name) and "**" any number of levels.
struct PathScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// A compiled permission grant.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;  // exact window labels
  bool local_only = true;            // only pages the program serves itself
  std::vector<std::string> allow;    // full operation names, "<group>:<operation>"
  std::vector<std::string> deny;
  std::vector<ShellEntry> execute;   // scope of shell:execute
  std::vector<ShellEntry> spawn;     // scope of shell:spawn
  PathScope fs;                      // scope of every file-system operation
  std::vector<std::string> assets;   // path patterns of the files the asset protocol serves
};

enum class ShellKind { Execute, Spawn };

// A shell call that passed its scope: the program to start and its argument vector.
struct ShellCommand {
  std::string program;  // absolute path or a name to look up on the search path; "" = cannot start
  std::vector<std::string> args;
  BuiltinProgram builtin = {};
  bool utf8_output = false;
};

// Resolves ".", ".." and every symbolic link (also a dangling one) of an absolute path; the part
// that does not exist is taken as written. Nothing for a relative path, a link loop or a component
// that cannot be examined.
std::optional<std::string> resolve_path(std::string_view path);

// `text` as a regular expression that matches exactly it.
std::string regex_escape(std::string_view text);

// Does the whole `text` match the POSIX extended regular expression? The system's matcher keeps
// its stack flat whatever the length of the text (a backtracking matcher would overflow on a long
// argument). False for an invalid pattern or a text holding a NUL.
bool full_match(const std::string& pattern, std::string_view text);

// Does a resolved path match a pattern? `resource_dir` must be resolved already.
bool path_matches(std::string_view pattern, const std::string& resolved, const std::string& resource_dir);

// The grant in force, with the scope additions made while the program runs.
class Authority {
 public:
  Authority(Capability capability, std::string resource_dir);

  const Capability& capability() const { return cap_; }
  const std::string& resource_dir() const { return resource_dir_; }

  // Nothing when `operation` may be called from the window; the refusal text otherwise.
  std::optional<std::string> check_call(std::string_view operation, std::string_view window_label,
                                        bool local_origin) const;

  // File-system scope: nothing when allowed, "forbidden path: <path>" otherwise. `exists` may
  // test any path.
  std::optional<std::string> check_fs_path(std::string_view operation, const std::string& path) const;

  // Shell scope: the command to run, or the refusal text. `args` is what the interface sent.
  std::variant<ShellCommand, std::string> check_shell(ShellKind kind, std::string_view name,
                                                      const nlohmann::json& args) const;

  // A file picked in the file chooser (or a folder, with its entries) joins the file-system and
  // asset scopes for the rest of the run.
  void allow_path_at_runtime(const std::string& path);
  bool runtime_allowed(const std::string& resolved) const;

 private:
  Capability cap_;
  std::string resource_dir_;      // resolved
  std::string resource_pattern_;  // what "$RESOURCE" stands for in argument rules
  mutable std::mutex mutex_;
  std::vector<std::string> runtime_files_;  // resolved
  std::vector<std::string> runtime_dirs_;   // resolved; their direct entries are allowed
};

// The access check of a grant for the bridge, which calls it before every plug-in or core
// operation. Installs the grant as the active one for the scope queries below (a fresh grant
// starts without run-time additions). `is_local` tells whether the calling page was served by the
// program itself; without it every call counts as local.
AccessCheck make_access_check(const Capability& capability, const PluginEnv& env,
                              std::function<bool(const PluginCall&)> is_local = {});

// The active grant; nothing before make_access_check ran (every scope query then refuses).
std::shared_ptr<Authority> active_authority();

// For the dialog's file chooser: adds a picked path to the active grant's scopes.
void allow_path_at_runtime(const std::string& path);

// Files the user dropped on a window count as picked (the page reads a dropped launcher to find
// what it starts); dropped folders add nothing.
void allow_dropped_files(const std::vector<std::string>& paths);

}  // namespace lanvora::framework::acl
