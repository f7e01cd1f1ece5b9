/*
 * Tests run_command, which starts the fake core with the given arguments and reports through
 * AppHandle events. It emits an id event with the pid, then the arguments joined by spaces, then
 * one output event per line of the core's output, then an end event with pid, code and signal. The
 * CoreRunner fixture writes the core's script, starts a run and waits until the last event is the
 * end event. Cases cover line splitting, event names for server runs, lines with invalid UTF-8, a
 * missing core, exit codes and signals, and a core that closes its output early. The runner also
 * prints "child id: <pid>" and "end" on standard output.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core_control/core_commands.h"
#include "core_test_support.h"
#include "platform/process.h"
#include "support/exe_path_override.h"

namespace lanvora::core_control::testing {
namespace {

using ::testing::ElementsAre;

class CoreRunner : public WithProgramFolder {
 protected:
  // Starts the fake core with `script` and waits for the run's end event; answers every event.
  std::vector<EventLog::Event> run_to_end(const std::string& script, std::vector<std::string> args,
                                          std::optional<bool> is_server = std::nullopt) {
    ProgramFolder::script(folder.core(), script);
    run_command(events.handle(), std::move(args), is_server);
    // A missing is_server behaves as false.
    const char* end = is_server.value_or(false) ? "server-command-exit" : "command-exit";
    // A check rather than an assertion: on timeout the test still compares whatever events
    // arrived.
    EXPECT_TRUE(eventually([&] {
      auto got = events.events();
      return !got.empty() && got.back().first == end;
    }));
    return events.events();
  }

  EventLog events;
};

// The end payload of a run that exited by itself: a code, and a null signal.
json exited(std::uint32_t pid, int code) { return {{"pid", pid}, {"code", code}, {"signal", nullptr}}; }

// script prints the core's output; lines are the output events expected after the argument echo.
struct LineCase {
  const char* name;
  const char* script;
  std::vector<std::string> lines;
};

// Test names show the case by its name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CoreRunnerLines : public CoreRunner, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CoreRunnerLines, EmitsIdThenEchoThenEachLine) {
  StreamCapture out(1);
  const auto& c = GetParam();
  auto got = run_to_end(c.script, {"--ipv4", "10.0.0.1"});
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].first, "thread-id");
  ASSERT_TRUE(got[0].second.is_number_unsigned());
  auto pid = got[0].second.get<std::uint32_t>();
  std::vector<EventLog::Event> want{{"thread-id", pid}, {"command-output", "--ipv4 10.0.0.1"}};
  for (const auto& line : c.lines) want.emplace_back("command-output", line);
  want.emplace_back("command-exit", exited(pid, 0));
  EXPECT_EQ(got, want);
  // The runner prints "end" only after the core's output closes, so the console is read once "end"
  // appears.
  ASSERT_TRUE(out.wait_for("end\n"));
  EXPECT_EQ(out.text(), "child id: " + std::to_string(pid) + "\nend\n");
}

// The test expects this as one event with the two-byte character intact, so blocks are joined
// before the line is decoded.
const std::string kLongLine = std::string(65535, 'x') + "\xC3\xA9";  // the é straddles the read block

// Only one CR directly before LF is removed; an inner CR stays. A last line without LF is still
// emitted, and its CR is kept. Empty lines give empty events, and no output gives no line events.
INSTANTIATE_TEST_SUITE_P(
    Table, CoreRunnerLines,
    ::testing::Values(LineCase{"crlf", R"(printf 'abc\r\n')", {"abc"}},
                      LineCase{"one_cr_removed", R"(printf 'abc\r\r\n')", {"abc\r"}},
                      LineCase{"inner_cr_kept", R"(printf 'a\rb\n')", {"a\rb"}},
                      LineCase{"empty_lines", R"(printf '\n\n')", {"", ""}},
                      LineCase{"last_line_without_lf", R"(printf 'one\ntail\r')", {"one", "tail\r"}},
                      LineCase{"utf8", R"(printf 'h\303\251llo \344\270\255\n')", {"h\xC3\xA9llo \xE4\xB8\xAD"}},
                      LineCase{"line_longer_than_buffer", R"(head -c 65535 /dev/zero | tr '\0' x; printf '\303\251\n')",
                               {kLongLine}},
                      LineCase{"no_output", ":", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// is_server true prefixes all three event names with "server-"; false and a missing value give the
// plain names.
TEST_F(CoreRunner, IsServerChoosesEventNames) {
  struct Case {
    std::optional<bool> is_server;
    const char* id_event;
    const char* output_event;
    const char* end_event;
  };
  for (auto c : {Case{true, "server-thread-id", "server-command-output", "server-command-exit"},
                 Case{false, "thread-id", "command-output", "command-exit"},
                 Case{std::nullopt, "thread-id", "command-output", "command-exit"}}) {
    EventLog log;
    ProgramFolder::script(folder.core(), "echo up");
    run_command(log.handle(), {"-x"}, c.is_server);
    // Four events: the id, the echo "-x", the line "up" and the end.
    ASSERT_TRUE(log.wait_for_count(4));
    auto got = log.events();
    EXPECT_EQ(got[0].first, c.id_event);
    EXPECT_EQ(got[1], EventLog::Event(c.output_event, "-x"));
    EXPECT_EQ(got[2], EventLog::Event(c.output_event, "up"));
    EXPECT_EQ(got[3], EventLog::Event(c.end_event, exited(got[0].second.get<std::uint32_t>(), 0)));
  }
}

TEST_F(CoreRunner, ArgumentsReachTheCoreOneEachAndEchoUnquoted) {
  // Each argument reaches the core as its own argv entry with no shell expansion, so "$HOME;x"
  // stays literal and the empty argument is kept. Joining with single spaces shows the empty one
  // as a double space.
  auto got = run_to_end(":", {"--network-name", "my room", "", "$HOME;x"});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].second, "--network-name my room  $HOME;x");
  auto pid = got[0].second.get<std::uint32_t>();
  EXPECT_THAT(ProgramFolder::argv(folder.core(), pid), ElementsAre("--network-name", "my room", "", "$HOME;x"));

  // With no arguments, the echo is an empty string and the core gets an empty argv.
  EventLog none;
  ProgramFolder::script(folder.core(), ":");
  run_command(none.handle(), {}, std::nullopt);
  ASSERT_TRUE(none.wait_for_count(2));
  EXPECT_EQ(none.events()[1].second, "");
  EXPECT_TRUE(ProgramFolder::argv(folder.core(), none.events()[0].second.get<std::uint32_t>()).empty());
}

// The three lines holding invalid bytes are each dropped with one record, and the lines around
// them still come through.
TEST_F(CoreRunner, InvalidUtf8LineIsDroppedAndTheLinesGoOn) {
  RecordLog records;
  StreamCapture out(1);
  // The bad lines are dropped one by one, each with its record; what follows them still comes,
  // also when it is more than a pipe holds.
  constexpr int kFiller = 4000;
  auto got = run_to_end(R"(printf 'first\n\377bad\nafter\n\342\202\n'
i=0; while [ $i -lt 4000 ]; do echo "filler line $i ............................................................"; i=$((i+1)); done
printf 'last \300\257')",
                        {});
  auto pid = got.at(0).second.get<std::uint32_t>();
  // The exit file holds 0, so the core ran to its end and did not stay blocked on unread output.
  EXPECT_EQ(read_file(ProgramFolder::exit_file(folder.core(), pid)), "0\n");
  ASSERT_TRUE(out.wait_for("end\n"));
  got = events.events();
  // 2 leading events, "first" and "after", 4000 filler lines and the end event: 2 + 2 + 4000 + 1 =
  // 4005 = 5 + kFiller.
  ASSERT_EQ(got.size(), 5u + kFiller);
  EXPECT_EQ(got[2], EventLog::Event("command-output", "first"));
  EXPECT_EQ(got[3], EventLog::Event("command-output", "after"));
  for (int i = 0; i < kFiller; ++i)
    ASSERT_EQ(got[4 + i].second, "filler line " + std::to_string(i) +
                                     " ............................................................");
  const std::string record = "app_lib|error reading line: stream did not contain valid UTF-8";
  EXPECT_THAT(records.records(), ElementsAre(record, record, record));
}

// Run both with the executable's folder set and with its path unreadable. Each time, the error
// goes to standard error and the only event is an end event with pid 0, a null code and the error
// text.
TEST_F(CoreRunner, MissingCoreGivesOnlyTheEndEventWithTheReason) {
  fs::remove(folder.core());
  for (std::string exe : {(folder.root() / "lanvora-game").string(), std::string()}) {
    platform::override_exe_path_for_tests(exe);  // "": the executable's path cannot be read
    StreamCapture err(2);
    EventLog log;
    run_command(log.handle(), {"-a"}, std::nullopt);
    EXPECT_TRUE(err.wait_for("failed to execute process: No such file or directory (os error 2)\n"));
    ASSERT_TRUE(log.wait_for_count(1));
    json want{{"pid", 0}, {"code", nullptr}, {"signal", nullptr}, {"error", "No such file or directory (os error 2)"}};
    EXPECT_THAT(log.events(), ElementsAre(EventLog::Event("command-exit", want)));
  }
}

// With no arguments, the echo is "". Exit 7 shows as code 7 in the end event and in the core's
// exit file. reaped confirms the child was waited for.
TEST_F(CoreRunner, EndEventCarriesTheExitCodeOrTheSignal) {
  auto got = run_to_end("echo bye; exit 7", {});
  auto pid = got.at(0).second.get<std::uint32_t>();
  EXPECT_EQ(got, (std::vector<EventLog::Event>{{"thread-id", pid}, {"command-output", ""}, {"command-output", "bye"},
                                               {"command-exit", exited(pid, 7)}}));
  EXPECT_EQ(read_file(ProgramFolder::exit_file(folder.core(), pid)), "7\n");
  EXPECT_TRUE(eventually([&] { return reaped(pid); }));

  // Stopped from outside while it runs: the signal, and no code.
  EventLog killed;
  // exec makes the sleeping process the one with the reported pid. Waiting for three events (id,
  // echo, "up") ensures it runs before it is stopped.
  ProgramFolder::script(folder.core(), "echo up; exec sleep 60");
  run_command(killed.handle(), {}, true);
  ASSERT_TRUE(killed.wait_for_count(3));
  pid = killed.events()[0].second.get<std::uint32_t>();
  ASSERT_TRUE(platform::force_stop_own_child(pid));
  ASSERT_TRUE(killed.wait_for_count(4));
  // A forced stop shows as signal 9 with a null code, under the server event name since is_server
  // is true.
  EXPECT_EQ(killed.events()[3],
            EventLog::Event("server-command-exit", {{"pid", pid}, {"code", nullptr}, {"signal", 9}}));
}

TEST_F(CoreRunner, CoreThatClosesItsOutputIsAnnouncedWhenItEnds) {
  // The core's output ends ("end" on the console) well before the core does; the end event waits
  // for the core, and still follows every line.
  StreamCapture out(1);
  // The core prints 2000 lines, closes its standard output, then blocks reading the FIFO until the
  // test writes to it, and exits with 3.
  ProgramFolder::script(folder.core(), R"(i=0; while [ $i -lt 2000 ]; do echo "line $i"; i=$((i+1)); done
exec >&-; read -r _ < "$0.go"; exit 3)");
  const auto go = folder.core().string() + ".go";
  // The FIFO must exist before the run starts; the core's read then blocks until the test opens it
  // for writing.
  ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
  run_command(events.handle(), {}, std::nullopt);
  ASSERT_TRUE(out.wait_for("end\n"));
  ASSERT_TRUE(events.wait_for_count(2 + 2000));
  auto got = events.events();
  // Exactly id, echo and 2000 lines while the core is still alive: no end event yet.
  EXPECT_EQ(got.size(), 2u + 2000);
  std::ofstream(go) << "go\n";
  ASSERT_TRUE(events.wait_for_count(2 + 2000 + 1));
  got = events.events();
  EXPECT_EQ(got.at(2001).second, "line 1999");
  EXPECT_EQ(got.back(), EventLog::Event("command-exit", exited(got[0].second.get<std::uint32_t>(), 3)));
}

}  // namespace
}  // namespace lanvora::core_control::testing
