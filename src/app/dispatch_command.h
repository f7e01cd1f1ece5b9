#pragma once
#include "framework/app_handle.h"
#include "framework/command_request.h"

namespace lanvora::app {

// Handles a command call of the interface that names none of the plug-in operations. Answers
// true when the name is one of the program's commands (the request then belongs to it and is
// answered, at once or from its task) and false otherwise (the framework answers "not found").
// Runs on the event-loop thread.
bool dispatch_command(framework::CommandRequest request, const framework::AppHandle& app);

}  // namespace lanvora::app
