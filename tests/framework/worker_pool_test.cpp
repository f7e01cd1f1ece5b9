// The run-time's workers: a task that throws still answers its call, and costs the pool no worker.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/worker_pool.h"
#include "plugin_test_support.h"

namespace lanvora::framework {
namespace {

using testing::Answer;

// Every wait in this file is bounded by 60 seconds from the moment this is called.
std::chrono::steady_clock::time_point patience() { return std::chrono::steady_clock::now() + std::chrono::seconds(60); }

// A responder and the answer it will have given.
struct Slot {
  Responder responder;
  std::future<Answer> answer;
};
// The promise is set once, by the responder's first answer.
Slot answer_slot() {
  auto done = std::make_shared<std::promise<Answer>>();
  return {Responder([done](bool ok, const nlohmann::json& v) { done->set_value({ok, v}); }), done->get_future()};
}

TEST(WorkerPool, ThrowingTasksRejectTheirCallsAndEveryWorkerRunsOn) {
  // One std::exception and one thrown int: only the first adds its message to the refusal text.
  const std::vector<std::pair<std::function<void()>, std::string>> throws = {
      {[] { throw std::runtime_error("disk gone"); }, "command fs:read_file failed: disk gone"},
      {[] { throw 7; }, "command fs:read_file failed"},
  };
  const unsigned workers = worker_count();
  std::vector<std::pair<std::future<Answer>, std::string>> answers;
  // Twice as many throwing tasks as workers, so if every answer arrives, each worker has lived
  // through throws.
  for (unsigned i = 0; i < 2 * workers; ++i) {
    const auto& [task, text] = throws[i % throws.size()];
    Slot slot = answer_slot();
    spawn_task(slot.responder, "fs:read_file", task);
    answers.emplace_back(std::move(slot.answer), text);
  }
  const auto deadline = patience();
  for (auto& [answer, text] : answers) {
    ASSERT_EQ(answer.wait_until(deadline), std::future_status::ready) << text << ": no answer";
    const Answer a = answer.get();
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, text);
  }

  // Each next task answers only once all of them run at the same time: the whole pool is still there.
  struct Gate {
    std::mutex mutex;
    std::condition_variable all_in;
    unsigned inside = 0;
  };
  auto gate = std::make_shared<Gate>();
  std::vector<std::future<Answer>> next;
  for (unsigned i = 0; i < workers; ++i) {
    Slot slot = answer_slot();
    spawn_task(slot.responder, "test:next", [gate, workers, responder = slot.responder] {
      std::unique_lock lock(gate->mutex);
      ++gate->inside;
      gate->all_in.notify_all();
      // Waits until all the workers' tasks are inside at once, which only a pool that still has
      // every worker can reach; each then answers with the count, so an answer equal to workers
      // proves the pool is whole.
      if (gate->all_in.wait_until(lock, patience(), [&] { return gate->inside == workers; }))
        responder.resolve(gate->inside);
    });
    next.push_back(std::move(slot.answer));
  }
  const auto later = patience();
  for (auto& answer : next) {
    ASSERT_EQ(answer.wait_until(later), std::future_status::ready) << "a worker is missing";
    EXPECT_EQ(answer.get().value, workers);
  }
}

}  // namespace
}  // namespace lanvora::framework
