#pragma once
#include <string>
#include <vector>

#include "core/line_channel.h"
#include "framework/app_handle.h"

namespace lanvora::core {

// What the thread that starts the core and reads its output owns.
struct RunnerCaptures {
  framework::AppHandle app;
  LineChannel::Sender line_sender;
  std::vector<std::string> args;
  std::string id_event;
  std::string output_event;
};

// What the thread that turns the core's lines into events owns.
struct ForwarderCaptures {
  LineChannel::Receiver line_receiver;
  framework::AppHandle app;
  std::string output_event;
};

// Starts the core, emits its id and the echo line, and sends each output line into the channel.
void core_runner_thread(RunnerCaptures captures);
// Emits every line received from the channel until it closes.
void core_output_forwarder_thread(ForwarderCaptures captures);

}  // namespace lanvora::core
