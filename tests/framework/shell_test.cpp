/*
 * Exercises the shell plugin's execute, spawn and open operations against real child processes,
 * with every call made as the window "tool". Each test registers the plugin on a fresh registry
 * whose resource folder is a new temporary directory, with an emit_to hook that stores events
 * under a mutex and wakes a condition variable. A test then installs a grant: either the
 * interface's own capability or one that lets sh run any script. install_opener puts a recording
 * xdg-open first on PATH, and TearDown restores PATH and removes the folder. Waits on children
 * poll or block for up to 60 seconds.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "framework/acl/acl.h"
#include "framework/plugins/fs_plugin.h"
#include "framework/plugins/shell_plugin.h"
#include "framework/worker_pool.h"
#include "app/capability.h"
#include "platform/process.h"
#include "plugin_test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace lanvora::framework;
using lanvora::framework::testing::Answer;

// Runs the operation as the window "tool", which is where spawn events must go.
Answer call(const PluginRegistry& registry, const std::string& op, json args) {
  return lanvora::framework::testing::call_op(registry, op, std::move(args), "tool");
}

// Reads a whole file; a missing file gives an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits (generously) until a file written by a child holds a complete line.
std::string wait_for_line(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string s = slurp(path);
    // Only text ending in a newline counts, so a line a child is still writing is never read half
    // done; after 60 seconds the answer is "".
    if (!s.empty() && s.back() == '\n') return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

void write_script(const std::string& path, const std::string& body) {
  // owner_all makes the script readable, writable and runnable by its owner only.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
}

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = lanvora::framework::testing::make_temp_dir();
    env_.resource_dir = root_;
    // Called from the plugin's threads, so events_ is guarded and every waiter is woken on each
    // event.
    env_.emit_to = [this](const std::string& label, const std::string& event, const json& payload) {
      std::lock_guard lock(mutex_);
      events_.push_back({{"label", label}, {"event", event}, {"payload", payload}});
      cv_.notify_all();
    };
    // Registered last, once resource_dir and emit_to are set in env_.
    lanvora::framework::plugins::register_shell_plugin(registry_, env_);
  }
  void TearDown() override {
    // Undoes install_opener's PATH change, if there was one.
    if (!saved_path_.empty()) setenv("PATH", saved_path_.c_str(), 1);
    fs::remove_all(root_);
  }

  // A grant whose lists run the system's sh, for driving real children.
  void install_sh_grant() {
    acl::Capability cap;
    // The two patterns let sh take `-c` followed by any one argument, the script to run.
    cap.execute = {{"sh", "sh", {{{"^-c$"}, {"^.*$"}}}, {}}};
    // Spawn gets the same list, so both operations may run sh.
    cap.spawn = cap.execute;
    acl::make_access_check(cap, env_);
  }

  std::string install_opener();

  std::string root_, saved_path_;
  PluginEnv env_;
  PluginRegistry registry_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<json> events_;
};

TEST_F(Shell, RefusalsAndProgramsWithoutALinuxCounterpart) {
  acl::make_access_check(lanvora::app::ui_capability(), env_);
  // The interface's grant has no entry for ls, so it is refused by name.
  EXPECT_EQ(call(registry_, "shell:execute", {{"program", "ls"}, {"args", {"-la"}}}).value, "Scoped command ls not found");
  // Positions count from 0: "-f" is argument 2 and fails that argument's pattern.
  EXPECT_EQ(call(registry_, "shell:execute", {{"program", "ping"}, {"args", {"-n", "1", "-f"}}}).value,
            "Scoped command argument at position 2 was found, but failed regex validation ^[A-Za-z0-9.:%_][A-Za-z0-9.:%_-]*$");
  // netsh is served by the launcher, after the same argument checks.
  auto netsh = [&](std::vector<std::string> args) {
    return call(registry_, "shell:execute", {{"program", "netsh"}, {"args", args}, {"encoding", "gb2312"}});
  };
  // "abc" is argument 6, after "metric=", and the metric must be one to four digits.
  EXPECT_EQ(netsh({"interface", "ipv4", "set", "interface", "lvgame", "metric=", "abc"}).value,
            "Scoped command argument at position 6 was found, but failed regex validation ^[0-9]{1,4}$");
  // An interface that does not exist still passes the checks, and the call answers code 1 with the
  // system error on stderr.
  EXPECT_EQ(netsh({"interface", "ipv4", "set", "interface", "lv-absent0", "metric=", "1"}).value,
            json({{"code", 1}, {"signal", nullptr}, {"stdout", ""}, {"stderr", "No such device (os error 19)\n"}}));
  auto table = netsh({"interface", "ipv4", "show", "interface"});
  EXPECT_EQ(table.value["code"], 0);
  EXPECT_TRUE(table.value["stdout"].get<std::string>().starts_with("\nIdx     Met         MTU")) << table.value;
  // Its texts are UTF-8 whatever encoding the page names.
  auto firewall = netsh({"advfirewall", "show", "allprofiles", "state"});
  EXPECT_EQ(firewall.value["code"], 0) << firewall.value;
  EXPECT_NE(firewall.value["stdout"].get<std::string>().find("\n域配置文件 设置: \n"), std::string::npos);
  // Spawn knows no netsh command, while execute does.
  EXPECT_EQ(call(registry_, "shell:spawn", {{"program", "netsh"}, {"args", {"interface", "ipv4", "show", "interface"}}}).value,
            "Scoped command netsh not found");
  // The program passes the scope but is not present here, so starting it fails with the OS error.
  EXPECT_EQ(call(registry_, "shell:spawn", {{"program", "ForceBindIP64"}, {"args", {"10.0.0.2", "C:\\g.exe"}}}).value,
            "No such file or directory (os error 2)");
  // An encoding name the plugin does not know is refused.
  EXPECT_EQ(call(registry_, "shell:execute", {{"program", "ping"}, {"args", {"-n", "1", "x"}}, {"encoding", "klingon"}}).value,
            "unknown encoding klingon");
}

TEST_F(Shell, ExecuteAnswersCodeSignalAndDecodedOutput) {
  install_sh_grant();
  auto r = call(registry_, "shell:execute",
                {{"program", "sh"}, {"args", {"-c", "printf 'out\\304\\343\\n'; echo err >&2; exit 3"}}, {"encoding", "gb2312"}});
  ASSERT_TRUE(r.ok) << r.value;
  EXPECT_EQ(r.value, json({{"code", 3}, {"signal", nullptr}, {"stdout", "out你\n"}, {"stderr", "err\n"}}));
  // A program killed by a signal answers a null code and the signal number.
  r = call(registry_, "shell:execute", {{"program", "sh"}, {"args", {"-c", "kill -9 $$"}}});
  EXPECT_EQ(r.value["code"], nullptr);
  EXPECT_EQ(r.value["signal"], 9);
}

TEST_F(Shell, ExecuteEndsWithTheProgramNotWithWhatItLeftRunning) {
  install_sh_grant();
  // The background child keeps the output pipe open long after the program itself has ended.
  auto r = call(registry_, "shell:execute", {{"program", "sh"}, {"args", {"-c", "sleep 600 & echo $!; echo done"}}});
  ASSERT_TRUE(r.ok) << r.value;
  const std::string out = r.value["stdout"];
  // stoi stops at the newline, leaving just the pid.
  const pid_t left = std::stoi(out);
  EXPECT_EQ(out.substr(out.find('\n') + 1), "done\n");
  EXPECT_EQ(r.value["code"], 0);
  // Signal 0 only tests that the process exists; the process is then killed so it does not outlive
  // the test.
  EXPECT_EQ(kill(left, 0), 0);  // still running: it was not waited for
  kill(left, SIGKILL);
}

TEST_F(Shell, HungProgramsHoldNoWorkerOfTheRunTime) {
  install_sh_grant();
  const PluginOperation* execute = registry_.find("shell:execute");
  ASSERT_NE(execute, nullptr);
  const std::string pids = root_ + "/pids";
  // More hung programs than workers: if each held a worker, none would be left for the task below.
  const unsigned hung = worker_count() + 4;
  auto answers = std::make_shared<std::atomic<unsigned>>(0);
  for (unsigned i = 0; i < hung; ++i) {
    PluginCall c{"shell:execute", "tool",
                 {{"program", "sh"}, {"args", {"-c", "echo $$ >> " + pids + "; exec sleep 600"}}},
                 Responder([answers](bool ok, const json& v) {
                   // Only an answer reporting signal 9, as the forced stop should give, is
                   // counted.
                   if (ok && v["signal"] == 9) ++*answers;
                 })};
    (*execute)(c);
  }
  auto started = [&] {
    std::ifstream in(pids);
    std::vector<pid_t> out;
    for (pid_t p; in >> p;) out.push_back(p);
    return out;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits until every child has written its pid, so every call is really running.
  while (started().size() < hung && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(started().size(), hung);

  // Another task of the run-time still gets a worker.
  auto ran = std::make_shared<std::promise<void>>();
  // Must get a worker while all those calls are still waiting on their children.
  spawn_task(Responder(), "test:ran", [ran] { ran->set_value(); });
  EXPECT_EQ(ran->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

  // Force-stopping each child lets its call answer.
  for (pid_t p : started()) lanvora::platform::force_stop_own_child(static_cast<std::uint32_t>(p));
  // This second wait gets a further 60 seconds past the first deadline.
  while (*answers < hung && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(60))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(*answers, hung);
}

TEST_F(Shell, SpawnStreamsToTheCallingWindow) {
  install_sh_grant();
  auto r = call(registry_, "shell:spawn", {{"program", "sh"}, {"args", {"-c", "echo a; echo c >&2; printf b; exit 4"}}});
  ASSERT_TRUE(r.ok) << r.value;
  const auto pid = r.value["pid"];
  std::unique_lock lock(mutex_);
  // The terminated event comes last, so once it is there all output events are in events_.
  ASSERT_TRUE(cv_.wait_for(lock, std::chrono::seconds(60), [&] {
    return !events_.empty() && events_.back()["payload"]["kind"] == "terminated";
  }));
  std::vector<std::string> out, err;
  for (const auto& e : events_) {
    EXPECT_EQ(e["label"], "tool");
    EXPECT_EQ(e["event"], "shell-child");
    EXPECT_EQ(e["payload"]["pid"], pid);
    if (e["payload"]["kind"] == "stdout") out.push_back(e["payload"]["line"]);
    if (e["payload"]["kind"] == "stderr") err.push_back(e["payload"]["line"]);
  }
  // "b" was printed without a newline and still arrives as a line of its own once the program
  // ends.
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(err, (std::vector<std::string>{"c"}));
  // The terminated event carries the exit code.
  EXPECT_EQ(events_.back()["payload"]["code"], 4);
}

// Puts a stand-in for the desktop's opener first on PATH, recording each target it is given in
// the file answered; the old PATH comes back with the fixture's end.
std::string Shell::install_opener() {
  const std::string bin = root_ + "/bin";
  fs::create_directories(bin);
  const std::string opened = root_ + "/opened";
  // The script appends its first argument, as one line, to the `opened` file.
  write_script(bin + "/xdg-open", "printf '%s\\n' \"$1\" >> " + opened);
  const char* old_path = std::getenv("PATH");
  saved_path_ = old_path ? old_path : "";
  // /usr/bin and /bin follow, so sh and other tools still resolve.
  setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
  return opened;
}

TEST_F(Shell, OpenTakesAddressesAndExistingLocalFiles) {
  const std::string opened = install_opener();
  const std::string game_dir = root_ + "/Games/My Game";
  fs::create_directories(game_dir);
  write_script(game_dir + "/start", "pwd > '" + root_ + "/game-cwd'");
  std::ofstream(root_ + "/notes.txt") << "x";

  const std::string rule = "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+";
  const std::string refused = "Scoped command argument at position 0 was found, but failed regex validation " + rule;
  // None of these is an allowed address or an existing file; a missing local file gets the same
  // refusal as a bad address.
  for (const char* bad : {"start.exe", "ftp://host/x", "https://", "javascript:alert(1)", "/no/such/file"})
    EXPECT_EQ(call(registry_, "shell:open", {{"path", bad}}).value, refused) << bad;

  EXPECT_TRUE(call(registry_, "shell:open", {{"path", "https://example.org/page"}}).ok);
  // The opener finishes apart from the call, so the test waits for its line rather than reading at
  // once.
  EXPECT_EQ(wait_for_line(opened), "https://example.org/page\n");
  // Removed so the next wait sees only the next target.
  fs::remove(opened);
  EXPECT_TRUE(call(registry_, "shell:open", {{"path", root_ + "/notes.txt"}}).ok);
  EXPECT_EQ(wait_for_line(opened), root_ + "/notes.txt\n");

  // An executable local file is run itself, not handed to the opener, with its own folder as
  // working directory; here that folder's name holds a space.
  EXPECT_TRUE(call(registry_, "shell:open", {{"path", game_dir + "/start"}}).ok);
  EXPECT_EQ(wait_for_line(root_ + "/game-cwd"), game_dir + "\n");
}

// The window says why an address or file could not be opened: the opener's end is the answer.
TEST_F(Shell, OpenAnswersWhyTheOpenerCouldNotOpen) {
  const std::string opened = install_opener();
  // Overwrites the recording opener with one that fails.
  write_script(root_ + "/bin/xdg-open", "echo 'xdg-open: no method available for opening' >&2; exit 3");
  EXPECT_EQ(call(registry_, "shell:open", {{"path", "https://example.org/page"}}).value, "xdg-open exited with code 3");
  fs::remove(root_ + "/bin/xdg-open");
  // Now no xdg-open can be found at all, so starting it fails with the OS error.
  setenv("PATH", (root_ + "/bin").c_str(), 1);
  EXPECT_EQ(call(registry_, "shell:open", {{"path", "https://example.org/page"}}).value,
            "xdg-open: No such file or directory (os error 2)");
}

// A page may write files below the program folder and open local files, yet never run code of
// its own that way: what it writes carries no execute bit, so opening it goes to the opener.
TEST_F(Shell, WhatAPageWritesOpensAsADocumentNeverRuns) {
  // The interface's own grant, as a page would have it, with the fs plugin beside the shell one.
  acl::make_access_check(lanvora::app::ui_capability(), env_);
  lanvora::framework::plugins::register_fs_plugin(registry_, env_);
  const std::string opened = install_opener();
  const std::string ran = root_ + "/ran";
  const std::string script = "#!/bin/sh\necho ran > '" + ran + "'\n";
  // The script's bytes as a JSON array of numbers, the form the contents are sent in.
  const json bytes(std::vector<int>(script.begin(), script.end()));
  // The core program the launcher installed: an executable file a page could write over.
  fs::create_directories(root_ + "/lanvora");
  // Made executable by write_script, like an installed program.
  write_script(root_ + "/lanvora/core", "exit 0");

  // A new file asking for mode 0755, an overwrite of the executable, and an append to it.
  for (const json& write : {json{{"path", "run.sh"}, {"contents", bytes}, {"mode", 0755}},
                            json{{"path", "lanvora/core"}, {"contents", bytes}},
                            json{{"path", "lanvora/core"}, {"contents", bytes}, {"append", true}}}) {
    json args = write;
    // "resource" resolves against root_, the fixture's resource folder.
    args["baseDir"] = "resource";
    fs::remove(opened);
    ASSERT_TRUE(call(registry_, "fs:write_file", args).ok) << write;
    const std::string path = root_ + "/" + write["path"].get<std::string>();
    // No execute bit is left for anyone, whether it was asked for or was already on the file.
    ASSERT_EQ(fs::status(path).permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
              fs::perms::none)
        << write;
    EXPECT_TRUE(call(registry_, "shell:open", {{"path", path}}).ok) << write;
    // Each file went to the opener instead of being run.
    EXPECT_EQ(wait_for_line(opened), path + "\n") << write;
  }
  // The script never ran by any of the three routes.
  EXPECT_FALSE(fs::exists(ran));
}

}  // namespace
