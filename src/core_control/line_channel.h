#pragma once
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanvora::core_control {

// Lines kept one after another in one buffer, so a batch of them costs no allocation per line and
// its buffers can be used again.
class LineBatch {
 public:
  bool empty() const { return ends_.empty(); }
  std::size_t size() const { return ends_.size(); }
  std::string_view line(std::size_t i) const {
    const std::size_t start = i ? ends_[i - 1] : 0;
    return std::string_view(bytes_).substr(start, ends_[i] - start);
  }

  void add(std::string_view line) {
    bytes_.append(line);
    ends_.push_back(bytes_.size());
  }
  void append(const LineBatch& other) {
    const std::size_t base = bytes_.size();
    bytes_.append(other.bytes_);
    for (std::size_t end : other.ends_) ends_.push_back(base + end);
  }
  // Keeps the buffers' capacity.
  void clear() {
    bytes_.clear();
    ends_.clear();
  }
  friend void swap(LineBatch& a, LineBatch& b) noexcept {
    a.bytes_.swap(b.bytes_);
    a.ends_.swap(b.ends_);
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

// Unbounded first-in-first-out queue of lines between the two threads of one core run, with one
// sending and one receiving end. Lines travel in batches: one lock and at most one wake-up per
// batch, and the buffers go back and forth between the ends instead of being allocated anew.
// Dropping the sender closes the channel: the lines queued before are still received, in order.
// Sending fails once the receiver is gone.
class LineChannel {
  struct State {
    std::mutex mutex;
    std::condition_variable ready;
    LineBatch queued;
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

    // Queues every line of `batch` after those queued before; `batch` comes back empty (with
    // buffers to fill again). False, keeping nothing, when the receiver is gone.
    bool send(LineBatch& batch) {
      bool was_empty;
      {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_alive) {
          batch.clear();
          return false;
        }
        was_empty = state_->queued.empty();
        if (was_empty) {
          swap(state_->queued, batch);
        } else {
          state_->queued.append(batch);
        }
        batch.clear();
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
      state_->queued.clear();
    }

    // Waits for lines and moves every queued one into `out` (which it clears first). False once
    // the channel is closed and empty.
    bool receive(LineBatch& out) {
      out.clear();
      std::unique_lock lock(state_->mutex);
      state_->ready.wait(lock, [&] { return !state_->queued.empty() || !state_->sender_alive; });
      if (state_->queued.empty()) return false;
      swap(out, state_->queued);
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

}  // namespace lanvora::core_control
