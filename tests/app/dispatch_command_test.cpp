/*
 * Tests dispatch_command by sending it a CommandRequest through call, which waits on a promise
 * that the request's Responder fulfils. The tests cover exact name matching, get_exe_directory
 * with an overridden executable path, and find_program_on_path against a temporary PATH. A table
 * then checks argument decoding, down to the exact error text each refusal answers, and further
 * tests cover a bytes payload and ArgReader's u64 range. Tests that change process-wide state (the
 * executable path override and PATH) put it back before they end, so later tests see it unchanged.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "app/command_args.h"
#include "app/dispatch_command.h"
#include "platform/exe_path.h"
#include "support/exe_path_override.h"

namespace lanvora::app {
namespace {

using framework::CommandRequest;
using framework::Responder;
using nlohmann::json;

// The two values the Responder hands over: whether the command succeeded, and its result or error
// text.
struct Answer {
  bool ok;
  json value;
};

// Dispatches and waits for the one answer (sync commands answer inside, async ones from a task).
std::optional<Answer> call(const std::string& name, std::variant<json, framework::Bytes> args, bool* handled = nullptr) {
  // The Responder's lambda holds the promise through a shared_ptr, so an answer that arrives after
  // this function has stopped waiting still has a live promise to set.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  CommandRequest req{name, std::move(args), Responder([promise](bool ok, const json& v) { promise->set_value({ok, v}); }), "main"};
  // dispatch_command answers whether it knew the name; an unknown name is not waited on, which
  // would otherwise cost the full timeout.
  bool h = dispatch_command(std::move(req), framework::AppHandle{});
  if (handled) *handled = h;
  if (!h) return std::nullopt;
  // The cap turns a command that never answers into a failed assertion instead of a hung test.
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return std::nullopt;
  return future.get();
}

TEST(Dispatch, NamesMatchExactly) {
  // A trailing space, a different letter case, a missing underscore, a prefix, the empty name and
  // a plugin-style name must each go unhandled.
  for (const char* name : {"get_exe_directory ", "Get_exe_directory", "getexe_directory", "get_exe", "", "fs:read_dir"}) {
    // Starting at true shows that call really wrote false.
    bool handled = true;
    EXPECT_FALSE(call(name, json::object(), &handled)) << name;
    EXPECT_FALSE(handled) << name;
  }
}

TEST(Dispatch, ExeDirectoryAnswersPathAndFolder) {
  // A path with a space in it must come back whole; the second element is the path without its
  // last component.
  platform::override_exe_path_for_tests("/opt/app folder/lanvora-game");
  auto a = call("get_exe_directory", json::object());
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->ok);
  EXPECT_EQ(a->value, json::array({"/opt/app folder/lanvora-game", "/opt/app folder"}));
  // An empty executable path answers two empty strings rather than an error.
  platform::override_exe_path_for_tests("");
  a = call("get_exe_directory", json::object());
  EXPECT_EQ(a->value, json::array({"", ""}));
  // nullopt removes the override, so later tests read the real path.
  platform::override_exe_path_for_tests(std::nullopt);
}

// A desktop entry's bare program name is found on the launcher's own search path; a name with a
// folder in it is not a search.
TEST(Dispatch, FindProgramOnPathSearchesTheLaunchersPath) {
  // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
  char tmpl[] = "/tmp/lanvora-path-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string program = dir + "/lanvora-test-game";
  { std::ofstream(program) << "#!/bin/sh\n"; }
  ::chmod(program.c_str(), 0755);
  { std::ofstream(dir + "/not-executable") << "x"; }
  // getenv gives null when PATH is unset; the empty string then stands for it.
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The missing first folder checks that the search moves past it; the old PATH is kept after the
  // test folder.
  setenv("PATH", ("/nonexistent:" + dir + ":" + saved).c_str(), 1);
  // Only an executable bare name answers its full path; a non-executable file, an absent name, a
  // name with a folder and the empty name answer null.
  const std::pair<const char*, json> cases[] = {
      {"lanvora-test-game", program}, {"not-executable", nullptr}, {"absent-game", nullptr},
      {"./lanvora-test-game", nullptr}, {"", nullptr},
  };
  for (const auto& [name, found] : cases) {
    auto a = call("find_program_on_path", json{{"name", name}});
    ASSERT_TRUE(a) << name;
    EXPECT_TRUE(a->ok) << name;
    EXPECT_EQ(a->value, found) << name;
  }
  setenv("PATH", saved.c_str(), 1);
  std::filesystem::remove_all(dir);
}

struct ArgCase {
  const char* command;
  const char* args;  // JSON text
  const char* error; // expected rejection, "" when the call must succeed
};
// A failure shows the call itself, and each case is named by its command and place in the table.
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.command << " " << c.args; }

class DispatchArgs : public ::testing::TestWithParam<ArgCase> {};

TEST_P(DispatchArgs, DecodesOrRefuses) {
  const ArgCase& c = GetParam();
  auto a = call(c.command, json::parse(c.args));
  ASSERT_TRUE(a) << c.command << " " << c.args;
  // An empty expected error means the call must succeed.
  if (std::string(c.error).empty()) {
    EXPECT_TRUE(a->ok) << a->value.dump();
  } else {
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(a->value.get<std::string>(), c.error);
  }
}

// Each refusal reads "invalid args `key` for command `cmd`: reason". child_id is a u32, so
// 4294967295 (2^32 - 1) passes and 4294967296 fails; 1e3 is a floating point number and is refused
// though whole, shown as 1000.0. limit 18446744073709551616 is 2^64, too big for u64, so it
// arrives as floating point. A null is_server is accepted, but a null target_process_name is not.
// A missing download_url is reported before the bad file_name.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchArgs,
    ::testing::Values(
        ArgCase{"stop_command", "{}", "invalid args `child_id` for command `stop_command`: command stop_command missing required key child_id"},
        ArgCase{"stop_command", R"({"child_id":0,"is_server":true})", ""},
        ArgCase{"stop_command", R"({"child_id":4294967295})", ""},
        ArgCase{"stop_command", R"({"child_id":-1})", "invalid args `child_id` for command `stop_command`: invalid value: integer `-1`, expected u32"},
        ArgCase{"stop_command", R"({"child_id":4294967296})", "invalid args `child_id` for command `stop_command`: invalid value: integer `4294967296`, expected u32"},
        ArgCase{"stop_command", R"({"child_id":12.5})", "invalid args `child_id` for command `stop_command`: invalid type: floating point `12.5`, expected u32"},
        ArgCase{"stop_command", R"({"child_id":1e3})", "invalid args `child_id` for command `stop_command`: invalid type: floating point `1000.0`, expected u32"},
        ArgCase{"stop_command", R"({"child_id":"5"})", "invalid args `child_id` for command `stop_command`: invalid type: string \"5\", expected u32"},
        ArgCase{"run_command", R"({"is_server":"true"})", "invalid args `args` for command `run_command`: command run_command missing required key args"},
        ArgCase{"run_command", R"({"args":"x"})", "invalid args `args` for command `run_command`: invalid type: string \"x\", expected a sequence"},
        ArgCase{"run_command", R"({"args":["a",1]})", "invalid args `args` for command `run_command`: invalid type: integer `1`, expected a string"},
        ArgCase{"run_command", R"({"args":[],"is_server":"true"})", "invalid args `is_server` for command `run_command`: invalid type: string \"true\", expected a boolean"},
        ArgCase{"run_command", R"({"args":[],"is_server":1})", "invalid args `is_server` for command `run_command`: invalid type: integer `1`, expected a boolean"},
        ArgCase{"run_command", R"({"args":[],"is_server":null})", ""},
        ArgCase{"search_pid_by_pname", R"({"target_process_name":null})", "invalid args `target_process_name` for command `search_pid_by_pname`: invalid type: null, expected a string"},
        ArgCase{"spawn_autostart", R"({"enabled":"true"})", "invalid args `enabled` for command `spawn_autostart`: invalid type: string \"true\", expected a boolean"},
        ArgCase{"fetch_nodes_list", R"({"page":-1,"limit":10})", "invalid args `page` for command `fetch_nodes_list`: invalid value: integer `-1`, expected u64"},
        ArgCase{"fetch_nodes_list", R"({"page":1,"limit":18446744073709551616})", "invalid args `limit` for command `fetch_nodes_list`: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
        ArgCase{"download_lanvora_zip", R"({"file_name":"a.zip"})", "invalid args `download_url` for command `download_lanvora_zip`: command download_lanvora_zip missing required key download_url"},
        ArgCase{"download_lanvora_zip", R"({"download_url":"http://127.0.0.1:9/x.zip","file_name":[]})", "invalid args `file_name` for command `download_lanvora_zip`: invalid type: sequence, expected a string"}),
    [](const auto& info) { return std::string(info.param.command) + "_" + std::to_string(info.index); });

TEST(Dispatch, BytesPayloadRefusedForTheFirstKey) {
  // A bytes payload is refused with a message naming the first key the command reads.
  auto a = call("stop_command", framework::Bytes{1, 2, 3});
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->ok);
  EXPECT_EQ(a->value, "invalid args `child_id` for command `stop_command`: command stop_command expected a value for key child_id but the IPC call used a bytes payload");
  // A command without arguments does not look at the payload.
  a = call("get_exe_directory", framework::Bytes{1});
  // get_exe_directory reads no key, so the same payload passes.
  EXPECT_TRUE(a->ok);
}

TEST(ArgReader, U64AcceptsTheWholeRange) {
  // ArgReader is used alone here, with an empty Responder and window label.
  CommandRequest req{"x", json::parse(R"({"a":18446744073709551615,"b":0})"), {}, ""};
  ArgReader r(req, "x");
  // 18446744073709551615 is 2^64 - 1, the largest u64.
  EXPECT_EQ(r.u64("a"), 18446744073709551615ull);
  EXPECT_EQ(r.u64("b"), 0u);
  EXPECT_FALSE(r.error());
}

}  // namespace
}  // namespace lanvora::app
