#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/process.h"

namespace lanvora::platform {

// Called once: with what the child wrote and how it ended, or with nothing and the reason when
// its output could not be read.
using CaptureDone = std::function<void(std::optional<Captured> captured, const std::string& error)>;

// Captures a child without a thread waiting for it: its piped standard output and standard error
// are read by the launcher's one output-collecting thread while it runs, and once its reaper has
// seen it end, what it left in the pipes is read and `done` is called on that thread.
// A program it started in the background that keeps the pipes open is not waited for. `done`
// should be quick: every captured child shares the thread.
void capture_async(Child child, CaptureDone done);

}  // namespace lanvora::platform
