#pragma once
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "core/line_channel.h"
#include "framework/app_handle.h"
#include "platform/process.h"

namespace lanvora::core {

// How a core run ended, handed from the runner (which reaps the core) to the forwarder (which
// announces it after the last line).
struct CoreEnd {
  std::uint32_t pid = 0;
  platform::ExitStatus status;
};

// What the thread that starts the core and reads its output owns.
struct RunnerCaptures {
  framework::AppHandle app;
  LineChannel::Sender line_sender;
  std::vector<std::string> args;
  std::string id_event;
  std::string output_event;
  std::string end_event;
  std::promise<CoreEnd> end;
};

// What the thread that turns the core's lines into events owns.
struct ForwarderCaptures {
  LineChannel::Receiver line_receiver;
  framework::AppHandle app;
  std::string output_event;
  std::string end_event;
  std::future<CoreEnd> end;
};

// Starts the core, emits its id and the echo line, sends each output line into the channel, and
// once the output has ended waits for the core to end and hands over how it ended. A start that
// fails emits the end event itself, with pid 0 and the reason.
void core_runner_thread(RunnerCaptures captures);
// Emits every line received from the channel until it closes, then the end event of the run.
void core_output_forwarder_thread(ForwarderCaptures captures);

// The end event's payload: {pid, code, signal}, the one of code and signal that does not apply
// being null.
nlohmann::json core_end_payload(const CoreEnd& end);

}  // namespace lanvora::core
