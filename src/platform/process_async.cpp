#include "platform/process_async.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/exe_path.h"

namespace lanvora::platform {
namespace {

struct Pending {
  explicit Pending(Child c, CaptureDone d) : child(std::move(c)), done(std::move(d)) {}
  Child child;
  CaptureDone done;
  Captured result;
  int fds[2] = {-1, -1};  // streams still read: -1 once at their end
  bool finished = false;
};

// What the other threads hand to the collecting thread; only that thread touches a Pending.
struct Event {
  enum Kind { Add, Ended } kind;
  std::shared_ptr<Pending> pending;
  ExitStatus status;
};

class Collector {
 public:
  Collector() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) {
      error_ = os_error_text(errno);
      return;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    try {
      std::thread([this] { run(); }).detach();
    } catch (const std::system_error& e) {
      error_ = os_error_text(e.code().value());
    }
  }

  const std::string& error() const { return error_; }

  void post(Event event) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(event));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
  }

 private:
  void run() {
    epoll_event events[64];
    for (;;) {
      const int n = ::epoll_wait(epoll_, events, 64, -1);
      if (n < 0 && errno != EINTR) return;
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == wake_) continue;
        // A stream closed earlier in this round may still be reported: it is no longer listed.
        auto it = readers_.find(fd);
        if (it == readers_.end()) continue;
        const auto p = it->second;  // a copy: reading may take it off the list
        read_from(p, fd);
      }
      std::uint64_t count;
      while (::read(wake_, &count, sizeof count) > 0) {
      }
      std::deque<Event> batch;
      {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
      }
      for (auto& e : batch) {
        auto& p = e.pending;
        if (p->finished) continue;
        if (e.kind == Event::Add) start(p);
        else end(p, e.status);
      }
    }
  }

  void start(const std::shared_ptr<Pending>& p) {
    const int fds[2] = {p->child.stdout_fd(), p->child.stderr_fd()};
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0) continue;
      ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = fds[i];
      if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fds[i], &ev) < 0) {
        finish(p, os_error_text(errno));
        return;
      }
      p->fds[i] = fds[i];
      readers_[fds[i]] = p;
    }
  }

  // One read from a stream while its child runs: the stream is reported again while it holds
  // more, so one busy child cannot hold up the others. At its end it is taken off the list.
  void read_from(const std::shared_ptr<Pending>& p, int fd) {
    const int i = fd == p->fds[0] ? 0 : 1;
    ssize_t got;
    do got = ::read(fd, buffer_, sizeof buffer_);
    while (got < 0 && errno == EINTR);
    if (got > 0) (i == 0 ? p->result.out : p->result.err).append(buffer_, static_cast<std::size_t>(got));
    else if (got == 0) drop(p, i);
    else if (errno != EAGAIN) finish(p, os_error_text(errno));
  }

  // After the child's end: what the stream holds at that moment and no more (a program it left
  // running may go on writing), then the stream is taken off the list.
  void read_rest(const std::shared_ptr<Pending>& p, int i) {
    int left = 0;
    if (::ioctl(p->fds[i], FIONREAD, &left) < 0) left = 0;
    while (left > 0) {
      const ssize_t got = ::read(p->fds[i], buffer_, std::min<std::size_t>(sizeof buffer_, left));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      (i == 0 ? p->result.out : p->result.err).append(buffer_, static_cast<std::size_t>(got));
      left -= static_cast<int>(got);
    }
    drop(p, i);
  }

  void drop(const std::shared_ptr<Pending>& p, int i) {
    if (p->fds[i] < 0) return;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, p->fds[i], nullptr);
    readers_.erase(p->fds[i]);
    p->fds[i] = -1;
  }

  void end(const std::shared_ptr<Pending>& p, ExitStatus status) {
    for (int i = 0; i < 2; ++i)
      if (p->fds[i] >= 0) read_rest(p, i);
    p->result.status = status;
    finish(p, "");
  }

  void finish(const std::shared_ptr<Pending>& p, const std::string& error) {
    drop(p, 0);
    drop(p, 1);
    p->finished = true;
    auto done = std::move(p->done);
    try {
      if (error.empty()) done(std::move(p->result), error);
      else done(std::nullopt, error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "capture callback ended abnormally: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "capture callback ended abnormally\n");
    }
  }

  int epoll_ = -1;
  int wake_ = -1;
  std::string error_;
  std::mutex mutex_;
  std::deque<Event> queue_;
  std::unordered_map<int, std::shared_ptr<Pending>> readers_;  // collecting thread only
  char buffer_[65536];
};

Collector& collector() {
  static auto* instance = new Collector();  // never destroyed: children may end while main returns
  return *instance;
}

}  // namespace

void capture_async(Child child, CaptureDone done) {
  auto& c = collector();
  if (!c.error().empty()) {
    done(std::nullopt, c.error());
    return;
  }
  auto pending = std::make_shared<Pending>(std::move(child), std::move(done));
  c.post({Event::Add, pending, {}});
  // Posted after the addition, so the collecting thread never sees the end of a child it has not
  // started reading. The hook keeps the capture alive until the child has ended; the reaper drops
  // the hook after running it, which ends the cycle through the child's state.
  pending->child.on_end([&c, pending](ExitStatus status) { c.post({Event::Ended, pending, status}); });
}

}  // namespace lanvora::platform
