#pragma once
#include <optional>
#include <string>

#include "system/autostart_store.h"

namespace lanvora::system {

// Identity of the launcher's logon task in the task store.
inline constexpr const char* kAutostartRootFolder = "\\";
inline constexpr const char* kAutostartTaskFolder = "\\lanvoraGame";
inline constexpr const char* kAutostartTaskName = "auto start";

// Registers (true) or removes (false) the logon task that starts the launcher with
// --task-auto-start. Answers nothing on success, else the error text of the first failure.
std::optional<std::string> set_autostart_task(bool enabled);

// Makes sure the task folder exists and holds no task of the given name, reporting each step on
// the console. Answers the error that leaves no folder to register in.
std::optional<std::string> prepare_task_folder(AutostartConnection& service,
                                               const std::string& folder_path, const std::string& task_name);

}  // namespace lanvora::system
