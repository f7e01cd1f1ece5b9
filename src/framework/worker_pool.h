#pragma once
#include <functional>
#include <string>

#include "framework/command_request.h"

namespace lanvora::framework {

// Runs a task of the call `operation` detached on the asynchronous run-time's workers. The pool is
// fixed and large enough that tasks blocked on a child program or the network never starve each
// other. A task that throws rejects its call with the exception's text (as a call on the event-loop
// thread would), and its worker goes on with the next task.
void spawn_task(Responder responder, std::string operation, std::function<void()> task);

// Number of worker threads of the pool.
unsigned worker_count();

}  // namespace lanvora::framework
