// The releases API and node-list look-ups against the loopback server.
#include <cstdlib>
#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "services/service_commands.h"

namespace lanvora::services {
namespace {

using testing::LoopbackServer;
using Errors = std::vector<std::string>;

constexpr const char* kCorePath = "/repos/lanvora/lanvora/releases";
constexpr const char* kGamePath = "/repos/Lanvora/LanvoraGame/releases";

class LookupCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LANVORA_GAME_CA_FILE", server.ca_file().c_str(), 1);
    ::setenv("LANVORA_GAME_RELEASES_API", server.https_url().c_str(), 1);
    ::setenv("LANVORA_GAME_NODES_API", server.https_url().c_str(), 1);
    server.clear();
  }
  void TearDown() override {
    for (const char* v : {"LANVORA_GAME_CA_FILE", "LANVORA_GAME_RELEASES_API", "LANVORA_GAME_NODES_API"}) ::unsetenv(v);
  }
  void serve(const char* path, const std::string& body, int status = 200, nlohmann::json headers = nlohmann::json::array()) {
    server.route(path, {{"status", status}, {"body_hex", testing::hex(body)}, {"headers", headers}});
  }
  LoopbackServer& server = LoopbackServer::get();
};

std::string rel(const std::string& tag, bool pre, const std::string& assets) {
  return R"({"tag_name":")" + tag + R"(","name":"r","prerelease":)" + (pre ? "true" : "false") +
         R"(,"id":1,"extra":{"x":[1,2]},"assets":[)" + assets + "]}";
}
std::string asset(const std::string& name, const std::string& url) {
  return R"({"name":")" + name + R"(","browser_download_url":")" + url + R"("})";
}

TEST_F(LookupCommands, CoreListKeepsOneListPerReleaseAndThisPlatformsFiles) {
  serve(kCorePath, "[" +
      rel("v2", true, asset("lanvora-linux-x86_64.zip", "u1") + "," + asset("lanvora-windows-x86_64.zip", "u2") + "," +
                          asset("x-linux-x86_64-y", "u3") + "," + asset("LINUX-x86_64", "u4") + "," +
                          asset("linux_x86_64", "u5") + "," + asset("other", "https://h/linux-x86_64")) + "," +
      rel("v1", false, "") + "," + rel("v1", false, asset("linux-x86_64", "u6")) + "]", 404);
  auto answer = fetch_lanvora_list();
  ASSERT_EQ(answer.index(), 0u);
  auto& list = std::get<0>(answer);
  using Rows = std::vector<ReleaseAssetRow>;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (Rows{{"v2", "lanvora-linux-x86_64.zip", "u1", "true"}, {"v2", "x-linux-x86_64-y", "u3", "true"}}));
  EXPECT_EQ(list[1], Rows{});
  EXPECT_EQ(list[2], (Rows{{"v1", "linux-x86_64", "u6", "false"}}));

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0]["path"], kCorePath);
  EXPECT_TRUE(reqs[0]["tls"].get<bool>());
  EXPECT_EQ(testing::request_header(reqs[0], "User-Agent").rfind("Mozilla/5.0 (", 0), 0u);
}

TEST_F(LookupCommands, CoreListFailuresSayWhyWithoutRecords) {
  testing::LogCapture log;
  auto reason = [] {
    auto answer = fetch_lanvora_list();
    return answer.index() == 1 ? std::get<1>(answer) : std::string("(a list)");
  };
  serve(kCorePath, R"({"message":"API rate limit exceeded"})", 403);
  EXPECT_EQ(reason(), "HTTP 403 Forbidden");
  serve(kCorePath, R"({"message":"odd"})");
  EXPECT_EQ(reason().rfind("error decoding response body: ", 0), 0u) << reason();
  ::setenv("LANVORA_GAME_RELEASES_API", "http://127.0.0.1:1", 1);
  EXPECT_EQ(reason(), "error sending request for url (http://127.0.0.1:1/repos/lanvora/lanvora/releases)");
  EXPECT_EQ(log.app_errors(), Errors{});
}

TEST_F(LookupCommands, CoreListWithoutReleasesIsAnEmptyListNotAFailure) {
  serve(kCorePath, "[]");
  auto answer = fetch_lanvora_list();
  ASSERT_EQ(answer.index(), 0u);
  EXPECT_TRUE(std::get<0>(answer).empty());
}

struct GameCase {
  const char* what;
  std::string body;
  int status;
  GameReleaseLink answer;
  Errors records;
};
// Printed by its name, so a listing or a failure says which case it is.
void PrintTo(const GameCase& c, std::ostream* os) { *os << c.what; }

class GameRelease : public LookupCommands, public ::testing::WithParamInterface<GameCase> {};

TEST_P(GameRelease, AnswersTheNewestReleasesFirstLink) {
  const auto& c = GetParam();
  serve(kGamePath, c.body, c.status);
  testing::LogCapture log;
  EXPECT_EQ(fetch_game_releases(), c.answer) << c.what;
  EXPECT_EQ(log.app_errors(), c.records) << c.what;
}

const GameReleaseLink kEmpty{"", ""};
const std::string kTwoAssets = asset("zzz.txt", "first") + "," + asset("a.zip", "second");

INSTANTIATE_TEST_SUITE_P(
    Table, GameRelease,
    ::testing::Values(
        GameCase{"empty list", "[]", 200, kEmpty, {}},
        GameCase{"first release without assets", "[" + rel("v2", false, "") + "," + rel("v1", false, kTwoAssets) + "]", 200, kEmpty, {}},
        GameCase{"first release wins over a higher later one", "[" + rel("v1.0", false, kTwoAssets) + "," + rel("v9.0", false, kTwoAssets) + "]", 200, {"v1.0", "first"}, {}},
        GameCase{"pre-release at the head", "[" + rel("v3-beta", true, kTwoAssets) + "]", 200, {"v3-beta", "first"}, {}},
        GameCase{"error object with a failure status", R"({"message":"Not Found"})", 404, kEmpty, {"game release error decoding response body"}},
        GameCase{"release list with a failure status", "[" + rel("v5", false, kTwoAssets) + "]", 500, {"v5", "first"}, {}},
        GameCase{"third release without tag", "[" + rel("v2", false, kTwoAssets) + "," + rel("v1", false, "") +
                 R"(,{"name":"r","prerelease":false,"id":1,"assets":[]}])", 200, kEmpty, {"game release error decoding response body"}}),
    [](const auto& info) { return testing::case_name(info.param.what); });

TEST_F(LookupCommands, GameReleaseTransportFailures) {
  testing::LogCapture log;
  ::setenv("LANVORA_GAME_RELEASES_API", "http://127.0.0.1:1", 1);
  EXPECT_EQ(fetch_game_releases(), kEmpty);
  ::setenv("LANVORA_GAME_RELEASES_API", server.http_url().c_str(), 1);
  server.route(kGamePath, {{"mode", "cut"}, {"size", 100000}});
  EXPECT_EQ(fetch_game_releases(), kEmpty);
  auto records = log.app_errors();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], "failed to get game release");
  EXPECT_EQ(records[1].rfind("game release error reading response body for url (", 0), 0u) << records[1];
}

TEST_F(LookupCommands, ConcurrentCallsDrawTheirOwnUserAgents) {
  serve(kGamePath, "[" + rel("v1", false, kTwoAssets) + "]");
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) threads.emplace_back([] { EXPECT_EQ(fetch_game_releases(), (GameReleaseLink{"v1", "first"})); });
  for (auto& t : threads) t.join();
  std::set<std::string> agents;
  for (const auto& r : server.requests()) agents.insert(testing::request_header(r, "User-Agent"));
  EXPECT_GT(agents.size(), 1u);
}

TEST_F(LookupCommands, NodesListSendsTheExactQuery) {
  serve("/api/nodes", R"({"nodes":[]})");
  EXPECT_EQ(fetch_nodes_list(1, 1000), R"({"nodes":[]})");
  EXPECT_EQ(fetch_nodes_list(0, 0), R"({"nodes":[]})");
  EXPECT_EQ(fetch_nodes_list(UINT64_MAX, 7), R"({"nodes":[]})");
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0]["path"], "/api/nodes?page=1&per_page=1000");
  EXPECT_EQ(reqs[1]["path"], "/api/nodes?page=0&per_page=0");
  EXPECT_EQ(reqs[2]["path"], "/api/nodes?page=18446744073709551615&per_page=7");
  EXPECT_NE(testing::request_header(reqs[0], "User-Agent"), "");
}

struct NodesCase {
  const char* what;
  int status;
  nlohmann::json headers;
  std::string body;
  std::string answer;
  Errors records;
};
// Printed by its name, so a listing or a failure says which case it is.
void PrintTo(const NodesCase& c, std::ostream* os) { *os << c.what; }

class NodesList : public LookupCommands, public ::testing::WithParamInterface<NodesCase> {};

TEST_P(NodesList, AnswersTheDecodedBodyOrTheMarkedError) {
  const auto& c = GetParam();
  serve("/api/nodes", c.body, c.status, c.headers);
  testing::LogCapture log;
  EXPECT_EQ(fetch_nodes_list(1, 1000), c.answer) << c.what;
  EXPECT_EQ(log.app_errors(), c.records) << c.what;
}

const nlohmann::json kNoHeaders = nlohmann::json::array();
nlohmann::json content_type(const char* v) { return nlohmann::json::array({nlohmann::json::array({"Content-Type", v})}); }

INSTANTIATE_TEST_SUITE_P(
    Table, NodesList,
    ::testing::Values(
        NodesCase{"empty body", 200, kNoHeaders, "", "", {}},
        NodesCase{"html page", 200, content_type("text/html"), "<html>oops</html>", "<html>oops</html>", {}},
        NodesCase{"status 299", 299, kNoHeaders, "ok", "ok", {}},
        NodesCase{"status 300", 300, kNoHeaders, "x", "_LanvoraGameFetchNodesError_: HTTP request failed with status: 300 Multiple Choices",
                  {"HTTP request failed with status: 300 Multiple Choices"}},
        NodesCase{"status 404", 404, kNoHeaders, "x", "_LanvoraGameFetchNodesError_: HTTP request failed with status: 404 Not Found",
                  {"HTTP request failed with status: 404 Not Found"}},
        NodesCase{"status 503", 503, kNoHeaders, "x", "_LanvoraGameFetchNodesError_: HTTP request failed with status: 503 Service Unavailable",
                  {"HTTP request failed with status: 503 Service Unavailable"}},
        NodesCase{"status 599", 599, kNoHeaders, "x", "_LanvoraGameFetchNodesError_: HTTP request failed with status: 599 <unknown status code>",
                  {"HTTP request failed with status: 599 <unknown status code>"}},
        NodesCase{"latin1 charset", 200, content_type("application/json; charset=ISO-8859-1"), "\"caf\xE9\"", "\"caf\xC3\xA9\"", {}},
        NodesCase{"gbk charset, a bad pair", 200, content_type("application/json; charset=GBK"),
                  "\"\xC4\xE3\x81\xFF" "A\"", "\"\xE4\xBD\xA0\xEF\xBF\xBD" "A\"", {}},
        NodesCase{"unknown charset", 200, content_type("application/json; charset=klingon"), "\"caf\xC3\xA9\"", "\"caf\xC3\xA9\"", {}},
        NodesCase{"UTF-16LE BOM over the header", 200, content_type("text/plain; charset=utf-8"), std::string("\xFF\xFE{\0}\0", 6), "{}", {}},
        NodesCase{"UTF-8 BOM dropped", 200, kNoHeaders, "\xEF\xBB\xBF[]", "[]", {}},
        NodesCase{"invalid byte", 200, kNoHeaders, "a\xFF" "b", "a\xEF\xBF\xBD" "b", {}}),
    [](const auto& info) { return testing::case_name(info.param.what); });

TEST_F(LookupCommands, NodesListTransportFailures) {
  testing::LogCapture log;
  ::setenv("LANVORA_GAME_NODES_API", "http://127.0.0.1:1", 1);
  const std::string url = "http://127.0.0.1:1/api/nodes?page=2&per_page=3";
  EXPECT_EQ(fetch_nodes_list(2, 3), "_LanvoraGameFetchNodesError_: error sending request for url (" + url + ")");

  ::setenv("LANVORA_GAME_NODES_API", server.http_url().c_str(), 1);
  server.route("/api/nodes", {{"mode", "cut"}, {"size", 100000}});
  const std::string cut = fetch_nodes_list(1, 1);
  EXPECT_EQ(cut.rfind("_LanvoraGameFetchNodesError_: error reading response body for url (", 0), 0u) << cut;

  auto records = log.app_errors();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], "Failed to fetch nodes list: error sending request for url (" + url + ")");
  EXPECT_EQ(records[1], "Failed to get response text: " + cut.substr(30));
}

}  // namespace
}  // namespace lanvora::services
