#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_control/core_commands.h"
#include "core_control/process_utils.h"
#include "core_test_support.h"
#include "platform/process.h"

extern char** environ;

namespace lanvora::core_control::testing {
namespace {

using ::testing::ElementsAre;

using ProcessUtils = WithProgramFolder;

TEST_F(ProcessUtils, CoreVersionIsTheTrimmedOutput) {
  ProgramFolder::script(folder.core(), R"(printf '  lanvora-core 2.4.5-abc\r\n'; echo noise >&2; exit 3)");
  RecordLog records;
  EXPECT_EQ(get_core_version(), "lanvora-core 2.4.5-abc");
  auto runs = ProgramFolder::runs(folder.core());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_THAT(ProgramFolder::argv(folder.core(), runs[0]), ElementsAre("--version"));
  EXPECT_TRUE(records.records().empty());
}

// No core installed is the normal state before the first installation: no error record.
TEST_F(ProcessUtils, CoreVersionOfAMissingCoreIsEmptyWithoutARecord) {
  fs::remove(folder.core());
  RecordLog records;
  EXPECT_EQ(get_core_version(), "");
  EXPECT_TRUE(records.records().empty());
}

TEST_F(ProcessUtils, CoreVersionOfACoreThatCannotRunIsEmptyWithItsError) {
  fs::permissions(folder.core(), fs::perms::owner_read | fs::perms::owner_write);
  RecordLog records;
  EXPECT_EQ(get_core_version(), "");
  EXPECT_THAT(records.records(), ElementsAre("app_lib|Permission denied (os error 13)"));
}

TEST_F(ProcessUtils, CoreVersionThatNeverComesIsBoundedAndStopped) {
  ProgramFolder::script(folder.core(), "exec sleep 1000");
  RecordLog records;
  EXPECT_EQ(get_core_version_within(std::chrono::milliseconds(300)), "");
  auto runs = ProgramFolder::runs(folder.core());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(eventually([&] { return reaped(runs[0]); }));
  EXPECT_EQ(records.records().size(), 1u);
}

TEST_F(ProcessUtils, SearchFindsANameByAnyPartIgnoringCase) {
  // A uniquely named copy of sleep, so that other tests running at the same time cannot match.
  std::string name = "Lanvora-\xC3\x9CNIQ-" + std::to_string(getpid());  // Ü
  fs::copy_file("/bin/sleep", folder.root() / name);
  fs::permissions(folder.root() / name, fs::perms::owner_all);
  std::string error;
  auto child = platform::spawn({(folder.root() / name).string(), {"1000"}}, &error);
  ASSERT_TRUE(child) << error;
  for (std::string target : {"lanvora-\xC3\xBCniq-" + std::to_string(getpid()),  // ü
                             "\xC3\x9CNIQ-" + std::to_string(getpid())}) {
    StreamCapture out(1);
    EXPECT_EQ(search_pid_by_pname(target), child->pid()) << target;
    EXPECT_EQ(out.text(), "Found process '" + target + "' with PID: " + std::to_string(child->pid()) + "\n");
  }
  platform::force_stop_own_child(child->pid());
  child->wait();
}

TEST_F(ProcessUtils, SearchForEmptyAndTooLongTargets) {
  {
    StreamCapture out(1);
    auto first = platform::list_processes().at(0).pid;  // pid 1 in practice: it does not go away
    EXPECT_EQ(search_pid_by_pname(""), first);
    EXPECT_EQ(out.text(), "Found process '' with PID: " + std::to_string(first) + "\n");
  }
  StreamCapture out(1);
  EXPECT_EQ(search_pid_by_pname(std::string(300, 'q')), 0u);
  EXPECT_EQ(out.text(), "");
}

TEST_F(ProcessUtils, StopsOnlyALiveChildOfOurs) {
  EventLog events;
  ProgramFolder::script(folder.core(), "exec sleep 1000");
  run_command(events.handle(), {}, std::nullopt);
  ASSERT_TRUE(events.wait_for_count(1));
  auto pid = events.events()[0].second.get<std::uint32_t>();
  auto id = std::to_string(pid);
  {
    StreamCapture out(1);
    stop_command(pid);
    // The runner prints its own "end" once the killed core's output closes, which may fall
    // inside this capture.
    std::string text = out.text();
    if (auto at = text.find("end\n"); at != std::string::npos) text.erase(at, 4);
    EXPECT_EQ(text, "Process " + id + " terminated successfully.\n");
  }
  EXPECT_TRUE(eventually([&] { return reaped(pid); }));
  // The run's end event comes after its "end" line: from here on the runner prints nothing.
  ASSERT_TRUE(events.wait_for_count(3));
  EXPECT_FALSE(fs::exists(ProgramFolder::exit_file(folder.core(), pid)));  // killed, did not exit

  // A process this launcher did not start (the test's own, not through the process seam).
  pid_t foreign;
  const char* argv[] = {"sleep", "1000", nullptr};
  ASSERT_EQ(posix_spawnp(&foreign, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);

  // Ours but ended, someone else's, and ids that no process can have (kill(-1) would hit all).
  for (std::uint32_t other : {pid, static_cast<std::uint32_t>(foreign), 2147483648u, 4294967295u}) {
    StreamCapture err(2);
    stop_command(other);
    EXPECT_EQ(err.text(), "Failed to terminate process " + std::to_string(other) + ".\n");
  }
  char state = lanvora::testing::process_state(static_cast<std::uint32_t>(foreign)).first;
  EXPECT_TRUE(state == 'S' || state == 'R') << state;  // untouched: neither gone nor a zombie
  kill(foreign, SIGKILL);
  waitpid(foreign, nullptr, 0);

  StreamCapture out(1);
  stop_command(0);
  EXPECT_EQ(out.text(), "child id is 0\n");
}

}  // namespace
}  // namespace lanvora::core_control::testing
