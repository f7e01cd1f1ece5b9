// The core release download against the loopback server, into a temporary program folder.
#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <mutex>
#include <signal.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "platform/exe_path.h"
#include "services/service_commands.h"
#include "support/exe_path_override.h"

namespace lanvora::services {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;

struct Event {
  std::string name;
  nlohmann::json payload;
};

class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LANVORA_GAME_CA_FILE", server.ca_file().c_str(), 1);
    char tmpl[] = "/tmp/lanvora-download-XXXXXX";
    root = ::mkdtemp(tmpl);
    platform::override_exe_path_for_tests(root + "/lanvora-game");
    product = root + "/lanvora";
    cache = product + "/cache";
    server.clear();
  }
  void TearDown() override {
    platform::override_exe_path_for_tests(std::nullopt);
    ::unsetenv("LANVORA_GAME_CA_FILE");
    fs::remove_all(root);
  }

  // A release zip as the releases carry it: the two programs in a sub-folder.
  std::string release_zip(const std::string& name) {
    const std::string path = root + "/" + name;
    server.make_zip(path, {{{"name", "pkg/lanvora-core"}, {"data_hex", testing::hex(std::string(200000, 'c'))}, {"mode", 0755}},
                           {{"name", "pkg/lanvora-cli"}, {"data_hex", testing::hex("cli")}, {"mode", 0755}}});
    return path;
  }

  std::optional<std::string> download(const std::string& url, const std::string& file_name) {
    framework::AppHandle app{[this](std::string_view name, const nlohmann::json& payload) {
      std::lock_guard lock(events_mutex);
      events.push_back({std::string(name), payload});
    }};
    ::testing::internal::CaptureStdout();
    auto answer = download_lanvora_zip(app, url, file_name);
    console = ::testing::internal::GetCapturedStdout();
    return answer;
  }

  std::uint64_t progress_sum(std::uint64_t expected_total) {
    std::uint64_t sum = 0;
    for (const auto& e : events) {
      EXPECT_EQ(e.name, "download_core_progress");
      EXPECT_EQ(e.payload[1].get<std::uint64_t>(), expected_total);
      sum += e.payload[0].get<std::uint64_t>();
    }
    return sum;
  }

  LoopbackServer& server = LoopbackServer::get();
  std::string root, product, cache, console;
  std::mutex events_mutex;
  std::vector<Event> events;
};

TEST_F(Download, InstallsThenAnswersFromTheCache) {
  const auto zip = release_zip("src.zip");
  const auto size = fs::file_size(zip);
  server.route("/core.zip", {{"file", zip}});
  server.route("/moved", {{"status", 302}, {"headers", {{"Location", "/core.zip"}}}});

  EXPECT_EQ(download(server.https_url("/moved"), "core-1.zip"), std::nullopt);
  EXPECT_GT(events.size(), 0u);
  EXPECT_EQ(progress_sum(size), size);
  EXPECT_EQ(console.rfind("download lanvora to " + product + "/core-1.zip\n", 0), 0u) << console;
  const auto finished = console.find("下载完成\n"), extracted = console.find("File 0 extracted"),
             saved = console.find("保存zip文件至lanvora/cache成功\n");
  EXPECT_TRUE(finished < extracted && extracted < saved && saved != std::string::npos) << console;
  EXPECT_EQ(fs::file_size(product + "/lanvora-core"), 200000u);
  EXPECT_NE(fs::status(product + "/lanvora-core").permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(fs::file_size(cache + "/core-1.zip"), size);
  EXPECT_FALSE(fs::exists(product + "/core-1.zip"));

  // Once cached: no request, no event, no line of the download's own.
  server.clear();
  events.clear();
  fs::remove(product + "/lanvora-core");
  EXPECT_EQ(download(server.https_url("/moved"), "core-1.zip"), std::nullopt);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(server.requests().size(), 0u);
  EXPECT_EQ(console.find("download lanvora to"), std::string::npos);
  EXPECT_TRUE(fs::exists(product + "/lanvora-core"));
}

TEST_F(Download, ReplacesALeftoverDownload) {
  server.route("/core.zip", {{"file", release_zip("src.zip")}});
  fs::create_directories(product);
  std::ofstream(product + "/core.zip") << "half of an earlier download";
  EXPECT_EQ(download(server.http_url("/core.zip"), "core.zip"), std::nullopt);
  EXPECT_NE(console.find("删除上次下载的Zip文件成功\n"), std::string::npos) << console;
  EXPECT_TRUE(fs::exists(cache + "/core.zip"));
}

TEST_F(Download, EarlyEndsAnswerTheirTextAndCacheNothing) {
  struct Case {
    const char* path;
    nlohmann::json route;
    std::string answer_prefix;
    bool file_left;
  };
  const Case cases[] = {
      {"/chunked", {{"mode", "chunked"}, {"size", 5000}}, "the answer announces no length", true},
      {"/close", {{"mode", "close"}, {"size", 5000}}, "the answer announces no length", true},
      {"/cut", {{"mode", "cut"}, {"size", 400000}}, "error reading response body for url (", true},
      {"/loop", {{"status", 301}, {"headers", {{"Location", "/loop"}}}}, "error to download lanvora url", false},
  };
  for (const auto& c : cases) {
    server.route(c.path, c.route);
    events.clear();
    const std::string name = std::string(c.path + 1) + ".zip";
    auto answer = download(server.http_url(c.path), name);
    ASSERT_TRUE(answer) << c.path;
    EXPECT_EQ(answer->rfind(c.answer_prefix, 0), 0u) << c.path << ": " << *answer;
    EXPECT_EQ(fs::exists(product + "/" + name), c.file_left) << c.path;
    EXPECT_FALSE(fs::exists(cache)) << c.path;
    for (const auto& e : events) EXPECT_EQ(e.name, "download_core_progress") << c.path;
    if (std::string(c.path) == "/chunked") {
      EXPECT_EQ(fs::file_size(product + "/" + name), 0u);
    }
  }
}

TEST_F(Download, ARefusalEndsWithItsStatusLineAndWritesNothing) {
  const std::pair<int, const char*> cases[] = {
      {404, "404 Not Found"}, {500, "500 Internal Server Error"}, {300, "300 Multiple Choices"}};
  for (const auto& [status, line] : cases) {
    server.route("/refused", {{"status", status}, {"body_hex", testing::hex("<html>no release here</html>")}});
    EXPECT_EQ(download(server.http_url("/refused"), "core.zip"), line);
    EXPECT_TRUE(events.empty()) << status;
    EXPECT_FALSE(fs::exists(product)) << status;
  }
}

TEST_F(Download, ASecondDownloadOfTheSameNameIsRefusedWhileTheFirstRuns) {
  // A server that takes the first request and answers only when the test lets it.
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/core.zip";

  std::optional<std::string> first;
  std::thread running([&] { first = download_lanvora_zip({}, url, "core.zip"); });
  int held = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);  // the first download is under way
  ASSERT_GE(held, 0);
  EXPECT_EQ(download_lanvora_zip({}, url, "core.zip"), "a download of core.zip is already running");
  ::close(held);
  ::close(listener);
  running.join();
  EXPECT_TRUE(first);  // its connection was cut
  // Once it has ended the name is free again.
  server.route("/core.zip", {{"file", release_zip("src.zip")}});
  EXPECT_EQ(download(server.http_url("/core.zip"), "core.zip"), std::nullopt);
}

TEST_F(Download, AFailedMoveIntoTheCacheIsLoggedAndTheZipStays) {
  server.route("/core.zip", {{"file", release_zip("src.zip")}});
  fs::create_directories(product);
  std::ofstream(cache) << "a file where the cache folder belongs";
  testing::LogCapture log;
  EXPECT_EQ(download(server.http_url("/core.zip"), "core.zip"), std::nullopt);
  EXPECT_EQ(log.app_errors(), std::vector<std::string>{"保存zip文件失败"});
  EXPECT_TRUE(fs::exists(product + "/core.zip"));
  EXPECT_TRUE(fs::exists(product + "/lanvora-core"));
}

TEST_F(Download, ALeftoverThatCannotBeRemovedIsLoggedAndEndsAtTheCreation) {
  server.route("/core.zip", {{"file", release_zip("src.zip")}});
  fs::create_directories(product + "/core.zip");
  std::ofstream(product + "/core.zip/inside") << "keeps the folder from being removed";
  testing::LogCapture log;
  auto answer = download(server.http_url("/core.zip"), "core.zip");
  EXPECT_EQ(log.app_errors(), std::vector<std::string>{"删除上次下载Zip的文件失败"});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->rfind("couldn't create Is a directory", 0), 0u) << *answer;
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(fs::exists(cache));
}

TEST_F(Download, AWriteFailureIsReportedByItsEvent) {
  server.route("/big.zip", {{"size", 1 << 20}});
  testing::LogCapture log;
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit old, small = {300000, 0};
  ::getrlimit(RLIMIT_FSIZE, &old);
  small.rlim_max = old.rlim_max;
  ::setrlimit(RLIMIT_FSIZE, &small);
  auto answer = download(server.http_url("/big.zip"), "big.zip");
  ::setrlimit(RLIMIT_FSIZE, &old);

  EXPECT_EQ(answer, std::nullopt);
  ASSERT_GE(events.size(), 2u);
  const Event last = events.back();
  events.pop_back();
  EXPECT_EQ(last.name, "download_core_progress_error");
  EXPECT_EQ(last.payload, "File too large (os error 27)");
  EXPECT_EQ(log.app_errors(), std::vector<std::string>{"error to write file: File too large (os error 27)"});
  EXPECT_LE(progress_sum(1 << 20), 300000u);
  EXPECT_EQ(fs::file_size(product + "/big.zip"), 300000u);
  EXPECT_FALSE(fs::exists(cache));
}

TEST_F(Download, RefusesNamesThatAreNoPlainFileName) {
  server.route("/x.zip", {{"file", release_zip("src.zip")}});
  const std::vector<std::string> names = {"", ".", "..", "../x.zip", "a/b.zip", "a\\b.zip", "c:x.zip", "a\nb.zip",
                                         std::string("a\0b", 3), "a\x7f" "b", "tab\t.zip"};
  for (const auto& name : names) {
    EXPECT_EQ(download(server.http_url("/x.zip"), name), "invalid file name") << name;
  }
  EXPECT_EQ(server.requests().size(), 0u);
  EXPECT_FALSE(fs::exists(product));
}

TEST_F(Download, AFolderInTheCacheCountsAsCached) {
  fs::create_directories(cache + "/core.zip");
  auto answer = download(server.http_url("/never"), "core.zip");
  EXPECT_TRUE(answer);  // the extraction cannot read a folder
  EXPECT_EQ(server.requests().size(), 0u);
  EXPECT_TRUE(fs::is_directory(cache + "/core.zip"));
}

TEST_F(Download, NoProgramFolderNoDownload) {
  platform::override_exe_path_for_tests("");
  ::testing::internal::CaptureStdout();
  auto answer = download_lanvora_zip({}, server.http_url("/x.zip"), "x.zip");
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(answer);
  EXPECT_EQ(server.requests().size(), 0u);
}

}  // namespace
}  // namespace lanvora::services
