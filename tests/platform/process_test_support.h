#pragma once
// Bounded waits and process checks shared by the process and core tests.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "support/file_io.h"

namespace lanvora::testing {

constexpr auto kPatience = std::chrono::seconds(30);

// Polls `done` until it holds or the (generous) bound passes.
inline bool eventually(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// State letter and parent of a process from /proc; state 0 when there is no such process.
inline std::pair<char, long> process_state(std::uint32_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return {0, 0};
  auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 > line.size()) return {0, 0};
  std::istringstream rest(line.substr(close + 2));
  char state = 0;
  long ppid = 0;
  rest >> state >> ppid;
  return {state, ppid};
}

// True once `pid` is gone for good: no process of ours by that id, not even a zombie.
inline bool reaped(std::uint32_t pid) {
  auto [state, ppid] = process_state(pid);
  return state == 0 || ppid != getpid();
}

}  // namespace lanvora::testing
