// Download throughput: download_lanvora_zip (libcurl, file writes, one progress event per chunk)
// against the curl program, both fetching the same body from a loopback server of this program.
// Rounds are paired (ours, then curl's) and both outputs are deleted before every round, so that
// neither writes over a file of an earlier round; the median of the pairs' ratios is the figure.
#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/exe_path.h"
#include "services/service_commands.h"
#include "support/exe_path_override.h"
#include "median.h"

namespace {

constexpr std::size_t kBodySize = 256u << 20;
constexpr int kRounds = 7;

// Serves kBodySize bytes with a Content-Length to every connection, one connection at a time.
class BodyServer {
 public:
  BodyServer() : block_(1 << 20) {
    for (std::size_t i = 0; i < block_.size(); ++i) block_[i] = static_cast<char>(i * 131);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
    thread_.detach();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/core.zip"; }

 private:
  void serve() {
    for (;;) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodySize) +
                               "\r\nConnection: close\r\n\r\n";
      bool ok = ::write(c, head.data(), head.size()) == static_cast<ssize_t>(head.size());
      for (std::size_t sent = 0; ok && sent < kBodySize;) {
        const std::size_t n = std::min(block_.size(), kBodySize - sent);
        ssize_t w = ::write(c, block_.data(), n);
        if (w <= 0) break;
        sent += static_cast<std::size_t>(w);
      }
      ::close(c);
    }
  }
  std::vector<char> block_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace

int main() {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/lanvora-bench-download-XXXXXX";
  const std::string root = ::mkdtemp(tmpl);
  lanvora::platform::override_exe_path_for_tests(root + "/lanvora-game");
  BodyServer server;
  const double mb = static_cast<double>(kBodySize) / 1e6;

  std::uint64_t events = 0;
  lanvora::framework::AppHandle app{[&](std::string_view, const nlohmann::json&) { ++events; }};
  const std::string ours_out = root + "/lanvora/core.zip";
  const std::string curl_out = root + "/curl.zip";
  std::vector<double> ours, theirs, ratios;
  for (int round = 0; round < kRounds; ++round) {
    fs::remove(ours_out);
    fs::remove(curl_out);
    // The body is no zip, so the extraction that follows the download gives up at once.
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    int saved = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    auto answer = lanvora::services::download_lanvora_zip(app, server.url(), "core.zip");
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(null);
    ::close(saved);
    ours.push_back(seconds_since(start));
    if (fs::file_size(ours_out) != kBodySize || !answer) {
      std::fprintf(stderr, "download incomplete\n");
      return 1;
    }

    start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execlp("curl", "curl", "-s", "-o", curl_out.c_str(), server.url().c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    theirs.push_back(seconds_since(start));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fs::file_size(curl_out) != kBodySize) {
      std::fprintf(stderr, "curl failed\n");
      return 1;
    }
    ratios.push_back(theirs.back() / ours.back());
  }
  std::printf("download of %.0f MB from loopback, median of %d paired rounds\n", mb, kRounds);
  std::printf("  download_lanvora_zip  %8.1f MB/s  (%llu progress events per download)\n", mb / median(ours),
              static_cast<unsigned long long>(events / kRounds));
  std::printf("  curl program          %8.1f MB/s\n", mb / median(theirs));
  std::printf("download ratio ours/curl %.2f (curl %.1f MB/s)\n", median(ratios), mb / median(theirs));
  fs::remove_all(root);
  return 0;
}
