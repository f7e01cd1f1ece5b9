#pragma once
// Shared pieces of the core tests: a temporary program folder with the fake core and client,
// recorders of events, error records and console output, and bounded waits.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/app_handle.h"
#include "framework/log.h"
#include "platform/exe_path.h"
#include "platform/process.h"
#include "platform/process_test_support.h"
#include "support/exe_path_override.h"

namespace lanvora::core_control::testing {

namespace fs = std::filesystem;
using nlohmann::json;

using lanvora::testing::eventually;
using lanvora::testing::read_file;
using lanvora::testing::reaped;

// <tmp>/lanvora-game as the executable, with the fake programs in <tmp>/lanvora/.
class ProgramFolder {
 public:
  ProgramFolder() {
    std::string tmpl = (fs::temp_directory_path() / "lanvora-core-test-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    fs::create_directories(root_ / "lanvora");
    fs::copy_file(fs::path(LANVORA_FIXTURES_DIR) / "fake-core", core());
    fs::copy_file(fs::path(LANVORA_FIXTURES_DIR) / "fake-cli", cli());
    platform::override_exe_path_for_tests((root_ / "lanvora-game").string());
  }
  ~ProgramFolder() {
    platform::override_exe_path_for_tests(std::nullopt);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path root() const { return root_; }
  fs::path core() const { return root_ / "lanvora" / "lanvora-core"; }
  fs::path cli() const { return root_ / "lanvora" / "lanvora-cli"; }

  // The shell fragment that the fake program runs.
  static void script(const fs::path& program, const std::string& text) {
    std::ofstream(program.string() + ".script") << text << "\n";
  }
  // The arguments of the run with id `pid`, once it has recorded them.
  static std::vector<std::string> argv(const fs::path& program, std::uint32_t pid) {
    fs::path file = program.string() + "." + std::to_string(pid) + ".argv";
    EXPECT_TRUE(eventually([&] { return fs::exists(file); }));
    std::vector<std::string> args;
    std::string all = read_file(file), arg;
    std::istringstream in(all);
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    return args;
  }
  // Ids of the runs of `program` so far.
  static std::vector<std::uint32_t> runs(const fs::path& program) {
    std::vector<std::uint32_t> pids;
    std::string prefix = program.filename().string() + ".";
    for (const auto& e : fs::directory_iterator(program.parent_path())) {
      std::string name = e.path().filename().string();
      if (name.starts_with(prefix) && name.ends_with(".argv")) {
        pids.push_back(static_cast<std::uint32_t>(std::stoul(name.substr(prefix.size()))));
      }
    }
    return pids;
  }
  // The exit-code file of a run that ended by itself.
  static fs::path exit_file(const fs::path& program, std::uint32_t pid) {
    return program.string() + "." + std::to_string(pid) + ".exit";
  }

 private:
  fs::path root_;
};

// A test with a program folder; fake cores still running at its end are stopped, since they
// would hold the test's standard error open.
class WithProgramFolder : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto pid : ProgramFolder::runs(folder.core())) platform::force_stop_own_child(pid);
  }
  ProgramFolder folder;
};

// Records the events emitted through its handle. The record is shared with the handle, so
// detached threads may outlive a test.
class EventLog {
 public:
  using Event = std::pair<std::string, json>;

  framework::AppHandle handle() const {
    auto state = state_;
    return framework::AppHandle{[state](std::string_view name, const json& payload) {
      std::lock_guard lock(state->mutex);
      state->events.emplace_back(std::string(name), payload);
    }};
  }
  std::vector<Event> events() const {
    std::lock_guard lock(state_->mutex);
    return state_->events;
  }
  bool wait_for_count(size_t n) const {
    return eventually([&] { return events().size() >= n; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<Event> events;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Records the error records written while it lives.
class RecordLog {
 public:
  RecordLog() : state_(std::make_shared<State>()) {
    auto state = state_;
    id_ = framework::log::add_sink([state](const framework::log::Record& r) {
      std::lock_guard lock(state->mutex);
      state->records.push_back(r.target + "|" + r.message);
    });
  }
  ~RecordLog() { framework::log::remove_sink(id_); }
  // "target|message" of each record.
  std::vector<std::string> records() {
    std::lock_guard lock(state_->mutex);
    return state_->records;
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<std::string> records;
  };
  std::shared_ptr<State> state_;
  int id_;
};

// Sends the process's standard output or error (fd 1 or 2) to a file while it lives.
class StreamCapture {
 public:
  explicit StreamCapture(int fd) : fd_(fd) {
    std::fflush(nullptr);
    std::string tmpl = (fs::temp_directory_path() / "lanvora-capture-XXXXXX").string();
    int file = mkstemp(tmpl.data());
    path_ = tmpl;
    saved_ = dup(fd_);
    dup2(file, fd_);
    close(file);
  }
  ~StreamCapture() {
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
    fs::remove(path_);
  }
  std::string text() {
    std::fflush(nullptr);
    return read_file(path_);
  }
  bool wait_for(const std::string& part) {
    return eventually([&] { return text().find(part) != std::string::npos; });
  }

 private:
  int fd_;
  int saved_;
  fs::path path_;
};

}  // namespace lanvora::core_control::testing
