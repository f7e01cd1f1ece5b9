/*
 * Helpers for system tests: a temporary folder deleted with its contents on destruction, running a
 * program with its standard output and error captured through a pipe, polling a condition until a
 * deadline, collecting error log records of target app_lib through a registered sink, and small
 * text helpers. run builds on start, which forks and execs; run then reads the pipe to end of file
 * before it reaps the child.
 */
#include "test_support.h"
#include "support/file_io.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lanvora::system::test {

TempDir::TempDir() {
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must sit in a writable buffer
  // and end in exactly those six characters.
  std::string pattern = (std::filesystem::temp_directory_path() / "lanvora-system-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

pid_t start(const std::vector<std::string>& argv, int* out_fd) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the executed program; the copies that dup2 makes on 1
  // and 2 do not carry the flag, so only those stay open on the pipe.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent must drop its write end before reading, or read would never see end of file while
  // the child runs.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  *out_fd = fds[0];
  return pid;
}

RunResult run(const std::vector<std::string>& argv) {
  RunResult result;
  int fd = -1;
  pid_t pid = start(argv, &fd);
  if (pid < 0) return result;
  char buf[4096];
  ssize_t n;
  // The loop retries on EINTR and stops at end of file or on any other read error.
  while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) result.output.append(buf, static_cast<size_t>(n));
  close(fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal leaves exit_code at its default of -1.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // The condition is tested before the deadline each round, so false comes only when it still
    // fails after the limit has passed.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

RecordCapture::RecordCapture() {
  // The sink captures this, so it must be removed in the destructor before the object goes away.
  sink_ = framework::log::add_sink([this](const framework::log::Record& r) {
    if (r.level != framework::log::Level::Error || r.target != "app_lib") return;
    // The mutex guards messages_ between the sink and messages().
    std::lock_guard lock(mutex_);
    messages_.push_back(r.message);
  });
}

RecordCapture::~RecordCapture() { framework::log::remove_sink(sink_); }

std::vector<std::string> RecordCapture::messages() {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so callers never touch the shared vector.
  return messages_;
}

std::string read_text_file(const std::string& path) { return lanvora::testing::read_file(path); }

void write_text_file(const std::string& path, const std::string& text) { lanvora::testing::write_file(path, text); }

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace lanvora::system::test
