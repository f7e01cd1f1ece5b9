/*
 * Tests switching autostart on and off and asking whether it is on, through two fixtures.
 * XdgAutostart points HOME and the executable path into a temporary folder and checks the desktop
 * entry that the switch writes, edits and removes. MemoryAutostart routes the switch to an
 * in-memory task store, where each call can be made to fail or throw, to reach the folder and
 * failure cases. Every switch goes through switch_autostart, which collects the console lines and
 * the error records of that one call. Each fixture sets its overrides in SetUp and removes them in
 * TearDown, so later tests see the real path and store.
 */
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "memory_autostart_store.h"
#include "system/autostart_store.h"
#include "platform/exe_path.h"
#include "system/autostart.h"
#include "system/system_commands.h"
#include "test_support.h"
#include "support/exe_path_override.h"

namespace lanvora::system {
namespace {

namespace fs = std::filesystem;
using test::MemoryAutostartStore;
using Call = test::MemoryAutostartStore::Call;
using test::RecordCapture;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The platform's text for ENOENT. A record of "Error: " plus this text is expected wherever the
// thing to remove or read is not there.
const std::string kNoSuchFile = platform::os_error_text(ENOENT);

// Console lines and error records of one switch.
struct Switch {
  std::vector<std::string> lines;
  std::vector<std::string> records;
};

// The capture is created before the switch so that the records it logs land in it. Standard output
// is split into lines, so each test compares whole console lines.
Switch switch_autostart(bool enabled) {
  RecordCapture records;
  ::testing::internal::CaptureStdout();
  spawn_autostart(enabled);
  return {test::lines_of(::testing::internal::GetCapturedStdout()), records.messages()};
}

// An empty optional unsets the variable; any value, even "", is set with overwrite.
// ConfigFolderFollowsXdgConfigHome relies on "" being set, not unset.
void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}

// The launcher in a program folder of a temporary HOME, autostart through the user's XDG folder.
class XdgAutostart : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME is cleared so that the entry lands under home_/.config/autostart, whatever the
  // environment of the test runner holds.
  void SetUp() override {
    home_ = tmp_.path() + "/home";
    fs::create_directories(home_);
    set_env("HOME", home_);
    set_env("XDG_CONFIG_HOME", std::nullopt);
    use_program_folder(tmp_.path() + "/app");
  }
  // Restores the real executable path so that later tests in the same process do not see a
  // temporary folder.
  void TearDown() override { platform::override_exe_path_for_tests(std::nullopt); }

  // Only the folder is created, not the launcher file; DesktopLauncherStartsTheEntry writes one
  // itself. Tests call this again to move the launcher to another folder.
  void use_program_folder(const std::string& folder) {
    folder_ = folder;
    fs::create_directories(folder_);
    exe_ = folder_ + "/lanvora-game";
    platform::override_exe_path_for_tests(exe_);
  }
  std::string autostart_dir() const { return home_ + "/.config/autostart"; }
  std::string entry() const { return autostart_dir() + "/lanvoraGame.desktop"; }

  TempDir tmp_;
  std::string home_, folder_, exe_;
};

// Four switches in a row: create, replace an existing entry, delete, then delete when nothing is
// there. The last prints nothing and records only ENOENT.
TEST_F(XdgAutostart, EnableReplaceDisableAndDisableAgain) {
  auto on = switch_autostart(true);
  EXPECT_THAT(on.lines, ElementsAre("创建新的任务文件夹: \\lanvoraGame", "成功创建任务文件夹"));
  EXPECT_THAT(on.records, IsEmpty());
  EXPECT_EQ(test::read_text_file(entry()),
            "[Desktop Entry]\nType=Application\nName=LanvoraGame\nComment=LanvoraGame auto start task\n"
            "Exec=\"" + exe_ + "\" \"--task-auto-start\"\nPath=" + folder_ + "\nTerminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_TRUE(autostart_is_enabled());

  auto again = switch_autostart(true);
  EXPECT_THAT(again.lines, ElementsAre("任务文件夹已存在: \\lanvoraGame", "发现同名任务: auto start，准备删除",
                                       "成功删除现有任务"));
  EXPECT_THAT(again.records, IsEmpty());
  // Lists the folder to show that replacing the entry leaves exactly one file behind.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(autostart_dir())) left.push_back(e.path().filename().string());
  EXPECT_THAT(left, ElementsAre("lanvoraGame.desktop"));  // one entry, no temporary file
  EXPECT_TRUE(autostart_is_enabled());

  auto off = switch_autostart(false);
  EXPECT_THAT(off.lines, ElementsAre("Task AutoStart Task deleted successfully.",
                                     "Task folder lanvoraGame deleted successfully."));
  EXPECT_THAT(off.records, IsEmpty());
  EXPECT_FALSE(fs::exists(entry()));
  // The entry goes but its folder stays.
  EXPECT_TRUE(fs::is_directory(autostart_dir()));  // shared with other programs: it stays
  EXPECT_FALSE(autostart_is_enabled());

  auto nothing = switch_autostart(false);
  EXPECT_THAT(nothing.lines, IsEmpty());
  EXPECT_THAT(nothing.records, ElementsAre("Error: " + kNoSuchFile));
}

TEST_F(XdgAutostart, ConfigFolderFollowsXdgConfigHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::string dir;
  };
  // An absolute XDG_CONFIG_HOME becomes the config folder, so the entry lands in xdg/autostart. A
  // relative or empty value falls back to HOME/.config.
  for (const Case& c : {Case{tmp_.path() + "/xdg", tmp_.path() + "/xdg/autostart"},
                        Case{"relative/config", home_ + "/.config/autostart"},  // not absolute: ignored
                        Case{"", home_ + "/.config/autostart"}}) {
    set_env("XDG_CONFIG_HOME", c.xdg);
    switch_autostart(true);
    EXPECT_TRUE(fs::exists(c.dir + "/lanvoraGame.desktop")) << *c.xdg;
    EXPECT_TRUE(autostart_is_enabled());
    // Switching off after each case starts the next one with no entry.
    switch_autostart(false);
    EXPECT_FALSE(fs::exists(c.dir + "/lanvoraGame.desktop"));
  }
}

TEST_F(XdgAutostart, StateFollowsTheEntryAsEdited) {
  struct Case {
    const char* what;
    std::string from, to;  // replaced in the registered entry
    bool enabled;
  };
  const std::string on = "X-GNOME-Autostart-enabled=true\n";
  // Each case swaps one substring of a freshly registered entry. For "hidden", "Hidden=true"
  // follows the enabled line and the answer becomes false; the same key under another group is
  // ignored.
  const Case cases[] = {
      {"as registered", on, on, true},
      {"switched off in the session settings", on, "X-GNOME-Autostart-enabled=false\n", false},
      {"hidden", on, on + "Hidden=true\n", false},
      {"hidden is false", on, on + "Hidden=false\n", true},
      {"comments, blank lines and other groups", on, on + "\n# note\n[Desktop Action x]\nHidden=true\n", true},
      {"a line that is no key", on, "not a key\n", false},
      {"first group of another name", "[Desktop Entry]", "[Other]", false},
      {"not UTF-8", "LanvoraGame\n", "Lanvora\xff\n", false},
  };
  for (const Case& c : cases) {
    // Enabling again rewrites the entry edited in the previous case, so every edit starts from the
    // registered text.
    switch_autostart(true);
    std::string text = test::read_text_file(entry());
    auto at = text.find(c.from);
    // The searched text must be in the entry; otherwise the replace below would not change what
    // the case names.
    ASSERT_NE(at, std::string::npos) << c.what;
    test::write_text_file(entry(), text.replace(at, c.from.size(), c.to));
    EXPECT_EQ(autostart_is_enabled(), c.enabled) << c.what;
  }
  // Empty text, binary bytes and a key with no group header all read as disabled.
  for (const char* corrupt : {"", "\x89PNG\r\n\x1a\n\x00\x01", "Exec=x\n"}) {
    test::write_text_file(entry(), corrupt);
    EXPECT_FALSE(autostart_is_enabled()) << corrupt;
  }
  // Enabling replaces a corrupt entry.
  auto repair = switch_autostart(true);
  // A corrupt entry takes the same path as an existing one: it is found, deleted and written anew.
  EXPECT_THAT(repair.lines, ElementsAre("任务文件夹已存在: \\lanvoraGame", "发现同名任务: auto start，准备删除",
                                        "成功删除现有任务"));
  EXPECT_TRUE(autostart_is_enabled());
}

// The argument vector of an Exec value as the Desktop Entry rules read it: the string escapes
// first, then the quoting, with %% for a literal percent sign. Nothing when it breaks the rules.
std::optional<std::vector<std::string>> parse_exec(const std::string& value) {
  // The first pass undoes the string escapes \s, \n, \t, \r and \\. Any other escape, or a
  // backslash at the very end, makes the value invalid; "a\sb" becomes "a b".
  std::string exec;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      exec += value[i];
      continue;
    }
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's': exec += ' '; break;
      case 'n': exec += '\n'; break;
      case 't': exec += '\t'; break;
      case 'r': exec += '\r'; break;
      case '\\': exec += '\\'; break;
      default: return std::nullopt;
    }
  }
  // The second pass splits into arguments. arg is optional so that a quoted "" still counts as an
  // argument, while repeated spaces add none.
  std::vector<std::string> argv;
  std::optional<std::string> arg;
  bool quoted = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (c == '%') {
      // A percent sign must be doubled. "100%% off" gives "100% off", while "%u" is a field code
      // and fails the parse.
      if (i + 1 == exec.size() || exec[++i] != '%') return std::nullopt;  // a field code
      arg = arg.value_or("") + '%';
    } else if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\') {
        // Inside quotes a backslash may escape only ", `, $ or \. So \"game\" yields "game" with
        // its quotes, and \x makes the value invalid.
        if (i + 1 == exec.size() || std::string("\"`$\\").find(exec[i + 1]) == std::string::npos) return std::nullopt;
        *arg += exec[++i];
      } else {
        *arg += c;
      }
    } else if (c == ' ') {
      // An unquoted space ends the current argument, if there is one.
      if (arg) argv.push_back(*arg);
      arg.reset();
    } else if (c == '"') {
      quoted = true;
      arg = arg.value_or("");
    } else if (std::string("\t\n\"'\\><~|&;$*?#()`").find(c) != std::string::npos) {
      return std::nullopt;  // reserved outside quotes
    } else {
      arg = arg.value_or("") + c;
    }
  }
  // A quote left open to the end makes the value invalid.
  if (quoted) return std::nullopt;
  if (arg) argv.push_back(*arg);
  return argv;
}

// The value of the first line that starts with "Exec=". With none it is "", which parses to no
// arguments and fails the check on argv.
std::string exec_value_of(const std::string& entry_text) {
  for (const auto& line : test::lines_of(entry_text))
    if (line.rfind("Exec=", 0) == 0) return line.substr(5);
  return "";
}

// The entry must start the launcher with exactly its path and argument, whatever the path holds.
TEST_F(XdgAutostart, ExecParsesBackToTheLauncherAtAPathWithSpecialCharacters) {
  // Names holding quotes, percent signs, a tab, a newline, $, a backtick, a backslash, a single
  // quote and %%u. Each must survive both the string escaping and the quoting.
  for (const char* name : {"my \"game\" 100% off", "tab\there\nnewline $HOME `x` back\\slash 'q' %%u"}) {
    use_program_folder(tmp_.path() + "/" + name);
    ASSERT_THAT(switch_autostart(true).records, IsEmpty());
    // Runs the desktop-file-validate tool; it must accept the entry and print nothing.
    auto validate = test::run({"desktop-file-validate", entry()});
    EXPECT_EQ(validate.exit_code, 0) << validate.output;
    EXPECT_EQ(validate.output, "");
    auto argv = parse_exec(exec_value_of(test::read_text_file(entry())));
    ASSERT_TRUE(argv) << name;
    EXPECT_THAT(*argv, ElementsAre(exe_, "--task-auto-start"));
  }
}

// A desktop launcher starts it so, in the program folder. (GLib looks for the program before it
// turns %% into %, so this path has no percent sign.)
TEST_F(XdgAutostart, DesktopLauncherStartsTheEntry) {
  use_program_folder(tmp_.path() + "/my \"game\" $HOME `x` back\\slash 'q'");
  const std::string record = tmp_.path() + "/started";
  // The script writes its working directory, $0 and its arguments to a temporary file, then
  // renames it, so the wait below never reads a half-written record.
  test::write_text_file(exe_, "#!/bin/sh\n{ pwd; printf '%s\\n' \"$0\" \"$@\"; } > '" + record + ".tmp'\nmv '" +
                                  record + ".tmp' '" + record + "'\n");
  fs::permissions(exe_, fs::perms::owner_all);
  ASSERT_THAT(switch_autostart(true).records, IsEmpty());
  auto launch = test::run({"gio", "launch", entry()});
  ASSERT_EQ(launch.exit_code, 0) << launch.output;
  // Waits because gio launch can return before the started program has written its record.
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(record); }));
  // The working directory is the program folder from Path=, $0 is the launcher itself, and the one
  // argument follows.
  EXPECT_THAT(test::lines_of(test::read_text_file(record)), ElementsAre(folder_, exe_, "--task-auto-start"));
}

TEST_F(XdgAutostart, ExecutablePathFailuresLeaveNoEntry) {
  struct Case {
    std::optional<std::string> exe;
    std::string record;
  };
  // "" makes the path lookup fail with ENOENT. The " (deleted)" suffix also records ENOENT, and a
  // byte that is not UTF-8 records EILSEQ. No case may leave an entry behind.
  for (const Case& c : {Case{"", "Error: " + kNoSuchFile},  // the system cannot tell the path
                        Case{exe_ + " (deleted)", "Error: " + kNoSuchFile},  // replaced while it ran
                        Case{tmp_.path() + "/\xff/lanvora-game", "Error: " + platform::os_error_text(EILSEQ)}}) {
    platform::override_exe_path_for_tests(c.exe);
    auto s = switch_autostart(true);
    EXPECT_THAT(s.records, ElementsAre(c.record));
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(autostart_is_enabled());
  }
}

// The in-memory store reaches the folder and failure cases of the task store.
class MemoryAutostart : public ::testing::Test {
 protected:
  // A fixed executable path gives predictable program and working-directory values for the
  // registered task.
  void SetUp() override {
    override_autostart_store_for_tests(&store_);
    platform::override_exe_path_for_tests("/opt/lanvora/lanvora-game");
  }
  void TearDown() override {
    override_autostart_store_for_tests(nullptr);
    platform::override_exe_path_for_tests(std::nullopt);
  }
  // An unrelated definition with author "someone". Tests also put it under the launcher's name, so
  // that a replacement shows as a changed author.
  AutostartDefinition other_task() const { return {"other", "someone", "/bin/true", {}, "", {true}}; }
  // False as well when the folder itself is missing.
  bool has_task(const std::string& name) const {
    auto f = store_.folders.find(kAutostartTaskFolder);
    return f != store_.folders.end() && f->second.count(name);
  }

  MemoryAutostartStore store_;
};

TEST_F(MemoryAutostart, RegistersTheLauncherTask) {
  switch_autostart(true);
  ASSERT_TRUE(has_task(kAutostartTaskName));
  const auto& task = store_.folders[kAutostartTaskFolder][kAutostartTaskName];
  EXPECT_EQ(task.description, "LanvoraGame auto start task");
  EXPECT_EQ(task.author, "LanvoraGame");
  EXPECT_EQ(task.program, "/opt/lanvora/lanvora-game");
  EXPECT_THAT(task.arguments, ElementsAre("--task-auto-start"));
  // The working directory is the executable's parent folder.
  EXPECT_EQ(task.working_directory, "/opt/lanvora");
  EXPECT_THAT(task.logon_triggers, ElementsAre(true));
}

TEST_F(MemoryAutostart, EnableInAFolderWithoutTheTaskLeavesOtherTasks) {
  store_.folders[kAutostartTaskFolder]["other"] = other_task();
  auto s = switch_autostart(true);
  // Only the "folder exists" line: with no task of the launcher's name there, nothing is deleted
  // and the other task stays.
  EXPECT_THAT(s.lines, ElementsAre("任务文件夹已存在: \\lanvoraGame"));
  EXPECT_THAT(s.records, IsEmpty());
  EXPECT_TRUE(has_task("other"));
  EXPECT_TRUE(autostart_is_enabled());
}

TEST_F(MemoryAutostart, EnableFailures) {
  struct Case {
    Call call;
    std::vector<std::string> lines, records;
    bool task_folder_before, task_folder_after;
  };
  const std::string exists = "任务文件夹已存在: \\lanvoraGame";
  const std::string found = "发现同名任务: auto start，准备删除";
  // Each case makes one store call fail with "boom". If CreateFolder fails, its line is printed,
  // two records follow and no folder remains. If FindTask fails, the lookup counts as no task, so
  // the task is registered without a deletion line.
  const Case cases[] = {
      {Call::Connect, {}, {"Error: boom"}, false, false},
      {Call::OpenRootFolder, {}, {"Error: boom"}, false, false},
      {Call::CreateFolder, {"创建新的任务文件夹: \\lanvoraGame"}, {"创建任务文件夹失败: boom", "Error: boom"}, false, false},
      // A failed lookup counts as no task; a failed deletion is recorded and the task replaced.
      {Call::FindTask, {exists}, {}, true, true},
      {Call::DeleteTask, {exists, found}, {"删除现有任务失败: boom"}, true, true},
      {Call::RegisterTask, {exists, found, "成功删除现有任务"}, {"Error: boom"}, true, true},
  };
  for (const Case& c : cases) {
    // The store is emptied between cases. task_folder_before places other_task under the
    // launcher's name, so the lookup and delete steps are reached.
    store_.folders.clear();
    if (c.task_folder_before) store_.folders[kAutostartTaskFolder][kAutostartTaskName] = other_task();
    store_.failures = {{c.call, "boom"}};
    auto s = switch_autostart(true);
    EXPECT_EQ(s.lines, c.lines) << static_cast<int>(c.call);
    EXPECT_EQ(s.records, c.records) << static_cast<int>(c.call);
    EXPECT_EQ(store_.folders.count(kAutostartTaskFolder) == 1, c.task_folder_after) << static_cast<int>(c.call);
  }
  // The replaced task is the launcher's, not the one that was there.
  EXPECT_EQ(store_.folders.size(), 1u);
  // Even when the deletion fails, registering overwrites the task, so its author becomes
  // LanvoraGame.
  store_.failures = {{Call::DeleteTask, "boom"}};
  store_.folders[kAutostartTaskFolder][kAutostartTaskName] = other_task();
  switch_autostart(true);
  EXPECT_EQ(store_.folders[kAutostartTaskFolder][kAutostartTaskName].author, "LanvoraGame");
}

TEST_F(MemoryAutostart, DisableFailures) {
  const std::string deleted = "Task AutoStart Task deleted successfully.";
  {  // the folder without the task: the folder stays
    // Indexing creates an empty folder.
    store_.folders[kAutostartTaskFolder];
    auto s = switch_autostart(false);
    EXPECT_THAT(s.lines, IsEmpty());
    EXPECT_THAT(s.records, ElementsAre("Error: " + kNoSuchFile));
    EXPECT_EQ(store_.folders.count(kAutostartTaskFolder), 1u);
  }
  {  // another task in the folder: the task goes, the folder and the other task stay
    // The launcher's task is deleted, but removing the folder then fails with ENOTEMPTY because
    // another task remains.
    store_.folders[kAutostartTaskFolder] = {{kAutostartTaskName, other_task()}, {"other", other_task()}};
    auto s = switch_autostart(false);
    EXPECT_THAT(s.lines, ElementsAre(deleted));
    EXPECT_THAT(s.records, ElementsAre("Error: " + platform::os_error_text(ENOTEMPTY)));
    EXPECT_FALSE(has_task(kAutostartTaskName));
    EXPECT_TRUE(has_task("other"));
  }
  for (Call call : {Call::Connect, Call::OpenFolder, Call::DeleteTask, Call::OpenRootFolder, Call::DeleteFolder}) {
    store_.folders.clear();
    store_.folders[kAutostartTaskFolder][kAutostartTaskName] = other_task();
    store_.failures = {{call, "boom"}};
    auto s = switch_autostart(false);
    // Connect, OpenFolder and DeleteTask fail before the task is deleted, so the task stays and no
    // line is printed. OpenRootFolder and DeleteFolder fail after the deleted line. The folder
    // stays in every case.
    bool task_gone = call == Call::OpenRootFolder || call == Call::DeleteFolder;
    EXPECT_EQ(s.lines, task_gone ? std::vector<std::string>{deleted} : std::vector<std::string>{})
        << static_cast<int>(call);
    EXPECT_THAT(s.records, ElementsAre("Error: boom"));
    EXPECT_EQ(has_task(kAutostartTaskName), !task_gone);
    EXPECT_EQ(store_.folders.count(kAutostartTaskFolder), 1u);
  }
}

TEST_F(MemoryAutostart, AWorkerThatStopsAbnormallyStillLetsTheCommandAnswer) {
  // RegisterTask throws in the worker. The switch still returns, with no record and autostart left
  // off.
  store_.throwing = {Call::RegisterTask};
  auto s = switch_autostart(true);
  EXPECT_THAT(s.records, IsEmpty());
  EXPECT_FALSE(autostart_is_enabled());
}

TEST_F(MemoryAutostart, QueryReadsTheFirstTriggerOnly) {
  struct Case {
    const char* what;
    bool folder;
    std::optional<std::vector<bool>> triggers;  // nothing: no task in the folder
    std::optional<Call> failing;
    bool enabled;
  };
  // Only the first logon trigger decides the answer. A failing Connect, OpenFolder or
  // ReadLogonTriggers reads as disabled, and the query prints and records nothing.
  const Case cases[] = {
      {"no folder", false, std::nullopt, std::nullopt, false},
      {"folder without the task", true, std::nullopt, std::nullopt, false},
      {"no trigger", true, std::vector<bool>{}, std::nullopt, false},
      {"first disabled, second enabled", true, std::vector<bool>{false, true}, std::nullopt, false},
      {"first enabled, second disabled", true, std::vector<bool>{true, false}, std::nullopt, true},
      {"connection refused", true, std::vector<bool>{true}, Call::Connect, false},
      {"folder cannot be opened", true, std::vector<bool>{true}, Call::OpenFolder, false},
      {"triggers cannot be read", true, std::vector<bool>{true}, Call::ReadLogonTriggers, false},
  };
  for (const Case& c : cases) {
    store_.folders.clear();
    store_.failures.clear();
    if (c.folder) store_.folders[kAutostartTaskFolder];
    if (c.triggers) {
      auto task = other_task();
      task.logon_triggers = *c.triggers;
      store_.folders[kAutostartTaskFolder][kAutostartTaskName] = task;
    }
    if (c.failing) store_.failures[*c.failing] = "boom";
    RecordCapture records;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(autostart_is_enabled(), c.enabled) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.what;
    EXPECT_THAT(records.messages(), IsEmpty()) << c.what;
  }
}

// Switches with no room left in the address space for a thread's stack; exits 0 when the command
// answered with the one record and left the store untouched.
[[noreturn]] void switch_without_room_for_a_thread(const MemoryAutostartStore& store) {
  // Runs in the child process that EXPECT_EXIT starts.
  std::vector<std::string> records;
  framework::log::add_sink([&](const framework::log::Record& r) { records.push_back(r.message); });
  auto status = test::read_text_file("/proc/self/status");
  // VmSize is in kB. For VmSize 100000 kB the size is 102400000 bytes.
  rlim_t size = std::stoull(status.substr(status.find("VmSize:") + 7)) * 1024;
  // The limit allows only 256 KiB above the current size, too little for a new thread's stack.
  rlimit limit{size + (256 << 10), size + (256 << 10)};
  setrlimit(RLIMIT_AS, &limit);
  spawn_autostart(true);
  bool untouched = store.folders.empty();
  // _exit ends the child at once with the verdict as its exit code, which EXPECT_EXIT checks.
  _exit(untouched && records == std::vector<std::string>{"Error: " + platform::os_error_text(EAGAIN)} ? 0 : 1);
}

TEST_F(MemoryAutostart, AnswersWhenTheWorkerThreadCannotStart) {
  // A fresh process: one that has run threads before reuses their cached stacks, which a limit
  // on the address space cannot refuse.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(switch_without_room_for_a_thread(store_), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lanvora::system
