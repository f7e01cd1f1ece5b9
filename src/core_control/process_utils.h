#pragma once
#include <chrono>
#include <string>

namespace lanvora::core_control {

// How long get_core_version waits for the core's answer: the command holds the event loop.
inline constexpr std::chrono::milliseconds kCoreVersionTimeout{10000};

// get_core_version with its time bound given: a core still running after it is force-stopped
// and the answer is "".
std::string get_core_version_within(std::chrono::milliseconds timeout);

}  // namespace lanvora::core_control
