#include "framework/worker_pool.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lanvora::framework {
namespace {

constexpr unsigned kWorkers = 16;

class WorkerPool {
 public:
  WorkerPool() {
    for (unsigned i = 0; i < kWorkers; ++i) {
      std::thread([this] { work(); }).detach();
    }
  }

  void push(std::function<void()> task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      try {
        task();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "task ended abnormally: %s\n", e.what());
      } catch (...) {
        std::fprintf(stderr, "task ended abnormally\n");
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

// Never destroyed: detached workers may still wait on it while the process exits.
WorkerPool& pool() {
  static WorkerPool* instance = new WorkerPool();
  return *instance;
}

}  // namespace

void spawn_task(std::function<void()> task) { pool().push(std::move(task)); }

unsigned worker_count() { return kWorkers; }

}  // namespace lanvora::framework
