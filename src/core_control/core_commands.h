#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/app_handle.h"

namespace lanvora::core_control {

// Starts the core program with `args`; streams its id and output lines as events. Answers at once.
void run_command(framework::AppHandle app, std::vector<std::string> args, std::optional<bool> is_server);
// Force-stops a core that this launcher started and that still runs.
void stop_command(std::uint32_t pid);
// The core program's `--version` output, "" when it cannot be had.
std::string get_core_version();
// Id of the first running process whose executable's name contains the given text, letter case
// ignored; 0 when none.
std::uint32_t search_pid_by_pname(std::string target_process_name);

// One-shot queries of the command-line client. Each starts the client and returns; `done` gets
// the answer once the client has ended, with no thread of the run-time waiting meanwhile.
using CliAnswer = std::function<void(std::string)>;
void get_members_by_cli(CliAnswer done);
void get_members_connections_cli(CliAnswer done);
void get_members_proxy(CliAnswer done);
void get_route_by_cli(CliAnswer done);

}  // namespace lanvora::core_control
