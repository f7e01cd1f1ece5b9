/*
 * Runs tasks on 16 detached threads that share one mutex-guarded queue. spawn_task appends a task
 * and wakes one worker. Each worker takes tasks in order of arrival and runs them through
 * answer_failures with the task's responder and operation name. The pool starts on the first
 * spawn_task, while worker_count only reports the constant.
 */
#include "framework/worker_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/call_failure.h"

namespace lanvora::framework {
namespace {

constexpr unsigned kWorkers = 16;

struct Task {
  Responder responder;
  std::string operation;
  std::function<void()> run;
};

class WorkerPool {
 public:
  WorkerPool() {
    for (unsigned i = 0; i < kWorkers; ++i) {
      std::thread([this] { work(); }).detach();
    }
  }

  void push(Task task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !tasks_.empty(); });
        // The task leaves the queue under the lock but runs after the lock is released, so other
        // workers can take tasks meanwhile.
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      answer_failures(task.responder, task.operation, task.run);
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
};

// Never destroyed: detached workers may still wait on it while the process exits.
WorkerPool& pool() {
  static WorkerPool* instance = new WorkerPool();
  return *instance;
}

}  // namespace

void spawn_task(Responder responder, std::string operation, std::function<void()> task) {
  pool().push(Task{std::move(responder), std::move(operation), std::move(task)});
}

unsigned worker_count() { return kWorkers; }

}  // namespace lanvora::framework
