#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace lanvora::core {

// Unbounded first-in-first-out queue of lines between the two threads of one core run, with one
// sending and one receiving end. Dropping the sender closes the channel: the lines queued before
// are still received, in order. Sending fails once the receiver is gone.
class LineChannel {
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> lines;
    bool sender_alive = true;
    bool receiver_alive = true;
  };

 public:
  class Sender {
   public:
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
      close();
      state_ = std::move(other.state_);
      return *this;
    }
    ~Sender() { close(); }

    // False, keeping nothing, when the receiver is gone.
    bool send(std::string line) {
      bool was_empty;
      {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_alive) return false;
        was_empty = state_->lines.empty();
        state_->lines.push_back(std::move(line));
      }
      // The receiver only ever waits for an empty queue.
      if (was_empty) state_->ready.notify_one();
      return true;
    }

    void close() {
      if (!state_) return;
      {
        std::lock_guard lock(state_->mutex);
        state_->sender_alive = false;
      }
      state_->ready.notify_one();
      state_.reset();
    }

   private:
    friend class LineChannel;
    explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
  };

  class Receiver {
   public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) = delete;
    ~Receiver() {
      if (!state_) return;
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      state_->lines.clear();
    }

    // Waits for lines and moves every queued one into `out` (which it clears first). False once
    // the channel is closed and empty.
    bool receive(std::deque<std::string>& out) {
      out.clear();
      std::unique_lock lock(state_->mutex);
      state_->ready.wait(lock, [&] { return !state_->lines.empty() || !state_->sender_alive; });
      if (state_->lines.empty()) return false;
      out.swap(state_->lines);
      return true;
    }

   private:
    friend class LineChannel;
    explicit Receiver(std::shared_ptr<State> s) : state_(std::move(s)) {}
    std::shared_ptr<State> state_;
  };

  static std::pair<Sender, Receiver> make() {
    auto state = std::make_shared<State>();
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace lanvora::core
