#pragma once
#include <functional>

namespace lanvora::framework {

// Runs a task detached on the asynchronous run-time's workers. The pool is fixed and large enough
// that tasks blocked on a child program or the network never starve each other.
void spawn_task(std::function<void()> task);

// Number of worker threads of the pool.
unsigned worker_count();

}  // namespace lanvora::framework
