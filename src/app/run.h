#pragma once

namespace lanvora::app {

// The program's start: builds the context on its own 8 MiB thread, registers the plug-ins, the
// setup hook and the command dispatch, and runs the event loop. Answers the exit code.
int run(int argc, char** argv);

}  // namespace lanvora::app
