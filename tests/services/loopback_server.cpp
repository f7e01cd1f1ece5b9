/*
 * Starts the loopback server helper script as a child process and talks to it over two pipes, one
 * line of JSON at a time. The child's first line gives the two ports and the CA file, and after
 * that each command gets one reply line, with a mutex keeping each command and its reply together.
 * `get` creates one instance for the whole program. Beside it are a case-insensitive header lookup
 * for recorded requests, a log sink that records messages while it lives, and a lower-case hex
 * encoder.
 */
#include "loopback_server.h"

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <strings.h>
#include <unistd.h>

namespace lanvora::services::testing {

LoopbackServer& LoopbackServer::get() {
  // Never deleted, so no destructor runs at exit. Function-local static initialisation runs once
  // even when several threads call first.
  static LoopbackServer* server = new LoopbackServer();  // lives until the program ends
  return *server;
}

LoopbackServer::LoopbackServer() {
  // Requests to loopback must never go through a proxy of the environment.
  for (const char* v : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) ::unsetenv(v);
  // `in` carries commands to the child's stdin and `out` carries replies from its stdout. `dup2`
  // clears close-on-exec on fds 0 and 1, so only those survive the exec.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_t pid = ::fork();
  // `_exit(127)` ends a child whose exec failed without running the parent's exit handlers or
  // flushing its stdio buffers.
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execl(LANVORA_TEST_PYTHON, LANVORA_TEST_PYTHON, LANVORA_TEST_SERVER_SCRIPT, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  to_ = ::fdopen(in[1], "w");
  from_ = ::fdopen(out[0], "r");
  char line[4096];
  // A child that exits before writing gives end of file here, so start-up fails instead of
  // blocking.
  if (!std::fgets(line, sizeof line, from_)) throw std::runtime_error("loopback server did not start");
  auto hello = nlohmann::json::parse(line);
  http_port_ = hello["http"];
  https_port_ = hello["https"];
  ca_file_ = hello["ca"];
}

std::string LoopbackServer::http_url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}

std::string LoopbackServer::https_url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(https_port_) + path;
}

std::string LoopbackServer::command(const nlohmann::json& cmd) {
  // Without the lock, two threads could interleave their writes or take each other's replies.
  std::lock_guard lock(mutex_);
  std::string text = cmd.dump() + "\n";
  std::fputs(text.c_str(), to_);
  std::fflush(to_);
  std::string reply;
  char buf[65536];
  // A reply longer than the buffer arrives over several `fgets` calls, so chunks are joined until
  // one ends in a newline.
  while (std::fgets(buf, sizeof buf, from_)) {
    reply += buf;
    if (!reply.empty() && reply.back() == '\n') break;
  }
  if (!reply.empty()) reply.pop_back();
  return reply;
}

void LoopbackServer::route(const std::string& path, nlohmann::json route) {
  // `route` is a by-value copy, so adding `op` and `path` leaves the caller's JSON unchanged.
  route["op"] = "route";
  route["path"] = path;
  if (command(route) != "ok") throw std::runtime_error("route refused");
}

nlohmann::json LoopbackServer::requests() { return nlohmann::json::parse(command({{"op", "requests"}})); }

void LoopbackServer::clear() { command({{"op", "clear"}}); }

void LoopbackServer::make_zip(const std::string& out, const nlohmann::json& entries) {
  if (command({{"op", "zip"}, {"out", out}, {"entries", entries}}) != "ok") throw std::runtime_error("zip not made");
}

// Headers are [name, value] pairs, and the first name matching without regard to case wins.
std::string request_header(const nlohmann::json& request, const std::string& name) {
  for (const auto& h : request["headers"])
    if (::strcasecmp(h[0].get<std::string>().c_str(), name.c_str()) == 0) return h[1];
  return "";
}

LogCapture::LogCapture() {
  // The sink captures `this`, so the destructor must remove it. The lock is needed because records
  // may arrive from other threads.
  id_ = framework::log::add_sink([this](const framework::log::Record& r) {
    std::lock_guard lock(mutex_);
    records_.push_back(r);
  });
}

LogCapture::~LogCapture() { framework::log::remove_sink(id_); }

std::vector<std::string> LogCapture::app_errors() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& r : records_)
    if (r.level == framework::log::Level::Error && r.target == "app_lib") out.push_back(r.message);
  return out;
}

// Each byte gives two digits, high nibble first; for example 0x0F gives "0f".
std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace lanvora::services::testing
