#pragma once
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

#include "framework/log.h"

namespace lanvora::system::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct RunResult {
  int exit_code = -1;  // -1 when it did not exit normally or could not start
  std::string output;  // standard output and standard error
};

// Runs a program (looked up in PATH) to its end.
RunResult run(const std::vector<std::string>& argv);

// Starts a program with its standard output on a pipe; *out_fd gets the pipe's reading end.
pid_t start(const std::vector<std::string>& argv, int* out_fd);

// Polls until the condition holds or the generous upper bound has passed.
bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30));

// Collects the error records of target app_lib while it lives.
class RecordCapture {
 public:
  RecordCapture();
  ~RecordCapture();
  std::vector<std::string> messages();

 private:
  int sink_;
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

std::string read_text_file(const std::string& path);
void write_text_file(const std::string& path, const std::string& text);
// The lines of a text, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace lanvora::system::test
