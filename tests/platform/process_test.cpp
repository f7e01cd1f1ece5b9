#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/process_async.h"
#include "platform/process_test_support.h"

extern char** environ;

namespace lanvora::platform {
namespace {

using lanvora::testing::eventually;
using lanvora::testing::reaped;

Captured run_sh(const std::string& script, std::vector<std::string> extra = {}, Stdio in = Stdio::Null) {
  std::vector<std::string> args{"-c", script, "sh"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::string error;
  auto child = spawn({"/bin/sh", args, in, Stdio::Pipe, Stdio::Pipe}, &error);
  EXPECT_TRUE(child) << error;
  if (!child) return {};
  auto captured = capture(*child, std::nullopt, &error);
  EXPECT_TRUE(captured) << error;
  return captured ? *captured : Captured{};
}

TEST(Process, CapturesBothStreamsAndTheExitCode) {
  auto c = run_sh("cat; echo out; echo err >&2; exit 3");  // stdin is the null device: cat ends at once
  EXPECT_EQ(c.out, "out\n");
  EXPECT_EQ(c.err, "err\n");
  EXPECT_EQ(c.status.code, 3);
  // More than a pipe holds on both streams at once.
  auto big = run_sh("head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2");
  EXPECT_EQ(big.out.size(), 300000u);
  EXPECT_EQ(big.err.size(), 200000u);
  EXPECT_TRUE(big.status.success());
}

TEST(Process, PassesEachArgumentAsIsWithOurEnvironmentAndFolder) {
  setenv("LANVORA_PROCESS_TEST", "value", 1);
  auto c = run_sh(R"sh(printf '[%s]' "$@"; printf '|%s|%s' "$LANVORA_PROCESS_TEST" "$(pwd -P)")sh",
                  {"a b", "", "$HOME;x", "*"});
  EXPECT_EQ(c.out, "[a b][][$HOME;x][*]|value|" + std::filesystem::current_path().string());
}

TEST(Process, ChildGetsOnlyTheStandardDescriptors) {
  int leaked = open("/dev/null", O_RDONLY);  // no O_CLOEXEC, as a careless library would
  ASSERT_GE(leaked, 3);
  auto c = run_sh("ls /proc/$$/fd");
  close(leaked);
  EXPECT_EQ(c.out, "0\n1\n2\n");
}

TEST(Process, StartFailuresCarryTheSystemDescription) {
  std::string error;
  EXPECT_FALSE(spawn({"/nonexistent/lanvora-core", {}}, &error));
  EXPECT_EQ(error, "No such file or directory (os error 2)");
  auto plain = std::filesystem::temp_directory_path() / ("lanvora-not-exec-" + std::to_string(getpid()));
  { std::ofstream(plain) << "data"; }
  EXPECT_FALSE(spawn({plain.string(), {}}, &error));
  EXPECT_EQ(error, "Permission denied (os error 13)");
  std::filesystem::remove(plain);
}

TEST(Process, EveryChildIsReapedWaitedForOrNot) {
  std::string error;
  auto dropped = spawn({"/bin/sh", {"-c", "exit 5"}}, &error);
  ASSERT_TRUE(dropped) << error;
  auto pid = dropped->pid();
  dropped.reset();  // nobody waits for it
  EXPECT_TRUE(eventually([&] { return reaped(pid); }));

  auto waited = spawn({"/bin/sh", {"-c", "exit 5"}}, &error);
  ASSERT_TRUE(waited);
  EXPECT_EQ(waited->wait().code, 5);
  EXPECT_TRUE(reaped(waited->pid()));
}

TEST(Process, ForceStopsOnlyOwnLiveChildren) {
  std::string error;
  auto child = spawn({"/bin/sleep", {"1000"}}, &error);
  ASSERT_TRUE(child) << error;
  EXPECT_FALSE(child->wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
  EXPECT_TRUE(force_stop_own_child(child->pid()));
  auto status = child->wait();
  EXPECT_FALSE(status.code);
  EXPECT_EQ(status.signal, SIGKILL);
  EXPECT_FALSE(force_stop_own_child(child->pid()));  // reaped: the id may belong to anyone now

  pid_t foreign;
  const char* argv[] = {"sleep", "1000", nullptr};
  ASSERT_EQ(posix_spawnp(&foreign, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  EXPECT_FALSE(force_stop_own_child(static_cast<std::uint32_t>(foreign)));
  EXPECT_EQ(waitpid(foreign, nullptr, WNOHANG), 0);  // still running
  kill(foreign, SIGKILL);
  waitpid(foreign, nullptr, 0);
  for (std::uint32_t bad : {0u, 2147483648u, 4294967295u}) EXPECT_FALSE(force_stop_own_child(bad));
}

TEST(Process, ListsProcessesWithExecutableBaseNames) {
  auto self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  auto list = list_processes();
  ASSERT_FALSE(list.empty());
  bool found = false;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) {
      EXPECT_LT(list[i - 1].pid, list[i].pid);
    }
    if (list[i].pid == static_cast<std::uint32_t>(getpid())) found = list[i].name == self;
  }
  EXPECT_TRUE(found) << self;
}

}  // namespace
}  // namespace lanvora::platform

namespace lanvora::platform {
namespace {

// Output beyond what a pipe holds, on both streams, and children that end before and after the
// capture begins.
TEST(Process, CapturesWithoutAWaitingThread) {
  struct Case {
    const char* script;
    std::size_t out_size;
    std::string err;
    int code;
  } cases[] = {
      {"head -c 1000000 /dev/zero; echo e >&2; head -c 300000 /dev/zero >&2; exit 3", 1000000, "", 3},
      {"exit 0", 0, "", 0},
      {"echo late >&2; sleep 0.2", 0, "late\n", 0},
  };
  for (const auto& c : cases) {
    std::string error;
    auto child = spawn({"/bin/sh", {"-c", c.script}, Stdio::Null, Stdio::Pipe, Stdio::Pipe}, &error);
    ASSERT_TRUE(child) << error;
    if (std::string(c.script) == "exit 0") child->wait();  // ended before the capture begins
    auto result = std::make_shared<std::promise<std::optional<Captured>>>();
    capture_async(std::move(*child), [result](std::optional<Captured> captured, const std::string&) {
      result->set_value(std::move(captured));
    });
    auto fut = result->get_future();
    ASSERT_EQ(fut.wait_for(lanvora::testing::kPatience), std::future_status::ready) << c.script;
    auto captured = fut.get();
    ASSERT_TRUE(captured) << c.script;
    EXPECT_EQ(captured->out.size(), c.out_size) << c.script;
    if (c.out_size == 0) EXPECT_EQ(captured->err, c.err) << c.script;
    else EXPECT_EQ(captured->err.size(), 300002u) << c.script;
    EXPECT_EQ(captured->status.code, c.code) << c.script;
  }
}

// A program the child left running that keeps writing to the pipes does not hold the answer.
TEST(Process, CaptureEndsWithTheChildNotWithAWriterItLeft) {
  std::string error;
  auto child = spawn({"/bin/sh", {"-c", "yes & echo $! >&2; echo done"}, Stdio::Null, Stdio::Pipe, Stdio::Pipe}, &error);
  ASSERT_TRUE(child) << error;
  auto result = std::make_shared<std::promise<std::optional<Captured>>>();
  capture_async(std::move(*child), [result](std::optional<Captured> captured, const std::string&) {
    result->set_value(std::move(captured));
  });
  auto fut = result->get_future();
  const bool answered = fut.wait_for(lanvora::testing::kPatience) == std::future_status::ready;
  auto captured = answered ? fut.get() : std::nullopt;
  ASSERT_TRUE(captured);
  const pid_t writer = std::stoi(captured->err);
  ::kill(writer, SIGKILL);
  EXPECT_NE(captured->out.find("done\n"), std::string::npos);
  EXPECT_EQ(captured->status.code, 0);
}

}  // namespace
}  // namespace lanvora::platform
