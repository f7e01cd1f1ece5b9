/*
 * Runs each CLI query function against a fake client program in a temporary folder, one test
 * instance per QueryCase. The first test checks the client's argv and how the client's output
 * becomes the answer: trimmed and lossily decoded on success, or the case's marker when the client
 * fails. It also checks which "target|message" error records are written. The second test checks
 * that clients that never end leave the worker pool free. answer_of turns the callback-style query
 * into a bounded wait on a future.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "core_control/core_commands.h"
#include "core_test_support.h"
#include "framework/worker_pool.h"

namespace lanvora::core_control::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// name labels the test; query is the function under test; argv is what the client must receive;
// marker is the answer on a failing client; start_error is the record text when the client cannot
// be started.
struct QueryCase {
  const char* name;
  void (*query)(CliAnswer);
  std::vector<std::string> argv;
  const char* marker;
  const char* start_error;
};

// The query's answer, waited for (generously).
std::string answer_of(void (*query)(CliAnswer)) {
  // The promise is shared with the callback, so a late answer arriving after a timed-out wait
  // still finds a live promise.
  auto answer = std::make_shared<std::promise<std::string>>();
  query([answer](std::string a) { answer->set_value(std::move(a)); });
  auto fut = answer->get_future();
  // After kPatience with no answer, the test sees the text "no answer" rather than blocking.
  if (fut.wait_for(lanvora::testing::kPatience) != std::future_status::ready) return "no answer";
  return fut.get();
}

// Test names show the case by its name.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class CliQuery : public ::testing::TestWithParam<QueryCase> {
 protected:
  // Runs the query against a client running `script`; answer and records.
  std::pair<std::string, std::vector<std::string>> ask(const std::string& script) {
    // The script is written before the records start, and records are read right after the answer,
    // so only what the query logged up to then is returned.
    ProgramFolder::script(folder.cli(), script);
    RecordLog records;
    std::string answer = answer_of(GetParam().query);
    return {answer, records.records()};
  }
  ProgramFolder folder;
};

TEST_P(CliQuery, AnswersTrimmedOutputMarkerOrEmpty) {
  const auto& c = GetParam();
  using Result = std::pair<std::string, std::vector<std::string>>;
  // No-break space and ideographic space count as white space, like CR LF.
  EXPECT_EQ(ask(R"(printf '\302\240 {"peers":[]}\343\200\200\r\n'; echo ignored >&2)"),
            Result(R"({"peers":[]})", {}));
  // Counted right after the first ask, so exactly one client run has left its argv file.
  auto runs = ProgramFolder::runs(folder.cli());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_THAT(ProgramFolder::argv(folder.cli(), runs[0]), ElementsAreArray(c.argv));

  EXPECT_EQ(ask(":"), Result("", {}));
  // An invalid byte in the client's output becomes one replacement character, as in lossy
  // decoding.
  EXPECT_EQ(ask(R"(printf 'a\377b\n')"), Result("a\xEF\xBF\xBD" "b", {}));
  // On a non-zero exit, standard output is ignored and the answer is the marker. The client's
  // trimmed standard error becomes the message of an app_lib record.
  EXPECT_EQ(ask(R"(echo '{"peers":[]}'; printf '  no core running \n' >&2; exit 1)"),
            Result(c.marker, {"app_lib|no core running"}));
  // A failing client with no error text still gives a record, with an empty message.
  EXPECT_EQ(ask("exit 2"), Result(c.marker, {"app_lib|"}));

  fs::remove(folder.cli());
  // With no client to start, the answer is empty, not the marker, and the record carries
  // start_error.
  EXPECT_EQ(ask(":"), Result("", {std::string("app_lib|") + c.start_error}));
}

TEST_P(CliQuery, HungClientsHoldNoWorkerOfTheRunTime) {
  ProgramFolder::script(folder.cli(), "exec sleep 600");
  // Four more hung clients than the pool has workers, so if each held a worker the spawned task
  // below could not run.
  const unsigned hung = framework::worker_count() + 4;
  auto answered = std::make_shared<std::atomic<unsigned>>(0);
  for (unsigned i = 0; i < hung; ++i) GetParam().query([answered](std::string) { ++*answered; });
  ASSERT_TRUE(eventually([&] { return ProgramFolder::runs(folder.cli()).size() == hung; }));

  auto ran = std::make_shared<std::promise<void>>();
  framework::spawn_task(framework::Responder(), "test:ran", [ran] { ran->set_value(); });
  EXPECT_EQ(ran->get_future().wait_for(lanvora::testing::kPatience), std::future_status::ready);
  // No answer goes out while the clients still sleep.
  EXPECT_EQ(*answered, 0u);

  // Each answer goes out when its client ends.
  for (auto pid : ProgramFolder::runs(folder.cli())) platform::force_stop_own_child(pid);
  EXPECT_TRUE(eventually([&] { return *answered == hung; }));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CliQuery,
    ::testing::Values(
        QueryCase{"members", get_members_by_cli, {"-o", "json", "peer", "list"}, "_LanvoraGameCliFailedToConnect_",
                  "get member list error"},
        QueryCase{"connections", get_members_connections_cli, {"-v", "-o", "json", "peer"},
                  "_LanvoraGameCliFailedToGetConnections_", "get member list error"},
        QueryCase{"proxy", get_members_proxy, {"-o", "json", "proxy"}, "_LanvoraGameCliFailedToGetProxy_",
                  "get member list error"},
        QueryCase{"route", get_route_by_cli, {"-o", "json", "route"}, "_LanvoraGameCliFailedToConnect_",
                  "get route list error"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lanvora::core_control::testing
