#pragma once
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core_control/line_channel.h"
#include "framework/app_handle.h"
#include "platform/process.h"

namespace lanvora::core_control {

// The names under which one kind of core run reaches the interface.
struct CoreEvents {
  std::string pid;     // the core's process id, once it has started
  std::string output;  // the echo line, then each line the core writes
  std::string end;     // how the run ended, after its last line
};
// The client core's events, or the relay server's.
CoreEvents core_events(bool is_server);

// How a core run ended, handed from the reader (which waits for the core) to the forwarder
// (which announces it after the last line).
struct CoreEnd {
  std::uint32_t pid = 0;
  platform::ExitStatus status;
};

// One run of the core program, from its start to the announcement of its end. Two threads share
// it: the reader starts the core, emits its pid and the echo line, and sends the core's lines
// into the channel; the forwarder turns them into events and announces the end after the last
// one. The run is gone when both have finished; the core itself is stopped from outside, by pid.
class CoreRun {
 public:
  // Starts the run and answers at once.
  static void start(framework::AppHandle app, std::vector<std::string> args, CoreEvents events);

  CoreRun(framework::AppHandle app, std::vector<std::string> args, CoreEvents events);

 private:
  // The reader thread's body.
  void read_output();
  // The forwarder thread's body.
  void forward_output();

  framework::AppHandle app_;
  std::vector<std::string> args_;
  CoreEvents events_;
  std::optional<LineChannel::Sender> sender_;
  std::optional<LineChannel::Receiver> receiver_;
  // Nothing when there is no end to announce: the core did not start.
  std::promise<std::optional<CoreEnd>> end_;
};

// The end event's payload: {pid, code, signal}, the one of code and signal that does not apply
// being null.
nlohmann::json core_end_payload(const CoreEnd& end);

}  // namespace lanvora::core_control
