#include "platform/process.h"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#include "platform/exe_path.h"

extern char** environ;

namespace lanvora::platform {

namespace detail {
struct ChildState {
  std::mutex mutex;
  std::condition_variable cv;
  pid_t pid = 0;  // set once the start is decided: the child's id, or -1 when it failed
  bool ended = false;
  ExitStatus status;
  std::function<void(ExitStatus)> on_end;  // run once by the reaper, after `ended` is set

  void set_pid(pid_t p) {
    {
      std::lock_guard lock(mutex);
      pid = p;
    }
    cv.notify_all();
  }
};
}  // namespace detail

namespace {

using detail::ChildState;

// Children started here and not reaped yet. An id is removed in the same critical section that
// reaps it, so while it is listed it still names our child (a zombie keeps its id) and a signal
// sent under the lock cannot reach a stranger that was given a reused id.
struct LiveChildren {
  std::mutex mutex;
  std::unordered_map<pid_t, std::shared_ptr<ChildState>> table;
};

LiveChildren& live() {
  static auto* children = new LiveChildren();  // never destroyed: reapers may outlive main
  return *children;
}

ExitStatus decode_status(int status) {
  ExitStatus s;
  if (WIFEXITED(status)) s.code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) s.signal = WTERMSIG(status);
  return s;
}

// The reaper of one child: waits (without reaping) until the child has ended, then reaps it and
// takes it off the table. It is started before the child, so no child is ever left without one.
void reaper(const std::shared_ptr<ChildState>& state) {
  pid_t pid;
  {
    std::unique_lock lock(state->mutex);
    state->cv.wait(lock, [&] { return state->pid != 0; });
    pid = state->pid;
  }
  if (pid < 0) return;
  ExitStatus status;
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) continue;
    std::lock_guard lock(live().mutex);
    int raw = 0;
    pid_t r = waitpid(pid, &raw, WNOHANG);
    if (r == 0) continue;  // not ended after all: wait again, without the lock
    if (r < 0 && errno == EINTR) continue;
    if (r == pid) status = decode_status(raw);  // else it was reaped for us (SIGCHLD ignored)
    live().table.erase(pid);
    break;
  }
  std::function<void(ExitStatus)> on_end;
  {
    std::lock_guard lock(state->mutex);
    state->ended = true;
    state->status = status;
    on_end = std::move(state->on_end);
  }
  state->cv.notify_all();
  if (on_end) on_end(status);
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Frees the spawn attributes and the pipe ends on every way out of spawn().
struct SpawnResources {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
  SpawnResources() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnResources() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    for (auto& p : pipes) {
      close_fd(p[0]);
      close_fd(p[1]);
    }
  }
};

}  // namespace

Child::Child(Child&& other) noexcept : pid_(other.pid_), state_(std::move(other.state_)) {
  for (int i = 0; i < 3; ++i) {
    fds_[i] = other.fds_[i];
    other.fds_[i] = -1;
  }
  other.pid_ = 0;
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    close_fds();
    pid_ = other.pid_;
    state_ = std::move(other.state_);
    for (int i = 0; i < 3; ++i) {
      fds_[i] = other.fds_[i];
      other.fds_[i] = -1;
    }
    other.pid_ = 0;
  }
  return *this;
}

Child::~Child() { close_fds(); }

void Child::close_fds() {
  for (int& fd : fds_) close_fd(fd);
}

void Child::close_stdout() { close_fd(fds_[1]); }

ExitStatus Child::wait() {
  std::unique_lock lock(state_->mutex);
  state_->cv.wait(lock, [&] { return state_->ended; });
  return state_->status;
}

void Child::on_end(std::function<void(ExitStatus)> hook) {
  std::unique_lock lock(state_->mutex);
  if (!state_->ended) {
    state_->on_end = std::move(hook);
    return;
  }
  const ExitStatus status = state_->status;
  lock.unlock();
  hook(status);
}

std::optional<ExitStatus> Child::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(state_->mutex);
  if (!state_->cv.wait_until(lock, deadline, [&] { return state_->ended; })) return std::nullopt;
  return state_->status;
}

std::optional<Child> spawn(const SpawnRequest& request, std::string* error) {
  auto fail = [&](int code) -> std::optional<Child> {
    if (error) *error = os_error_text(code);
    return std::nullopt;
  };
  SpawnResources res;
  const Stdio modes[3] = {request.in, request.out, request.err};
  for (int fd = 0; fd < 3; ++fd) {
    int rc = 0;
    if (modes[fd] == Stdio::Pipe) {
      // O_CLOEXEC: another thread spawning at the same moment must not inherit these ends.
      if (pipe2(res.pipes[fd], O_CLOEXEC) < 0) return fail(errno);
      int child_end = fd == 0 ? res.pipes[fd][0] : res.pipes[fd][1];
      rc = posix_spawn_file_actions_adddup2(&res.actions, child_end, fd);
    } else if (modes[fd] == Stdio::Null) {
      rc = posix_spawn_file_actions_addopen(&res.actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    if (rc != 0) return fail(rc);
  }
  if (!request.cwd.empty()) {
    if (int rc = posix_spawn_file_actions_addchdir_np(&res.actions, request.cwd.c_str())) return fail(rc);
  }
  // Descriptors that other threads or libraries opened without O_CLOEXEC stay behind too.
  if (int rc = posix_spawn_file_actions_addclosefrom_np(&res.actions, 3)) return fail(rc);

  // The child starts with no blocked signals and default dispositions (the launcher's GUI stack
  // ignores SIGPIPE, which a child must not inherit).
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&res.attr, &none);
  posix_spawnattr_setsigdefault(&res.attr, &all);
  posix_spawnattr_setflags(&res.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.reserve(request.args.size() + 2);
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const auto& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  auto state = std::make_shared<ChildState>();
  try {
    std::thread([state] { reaper(state); }).detach();
  } catch (const std::system_error& e) {
    return fail(e.code().value());
  }
  pid_t pid = 0;
  {
    // Listed under the lock, before its reaper learns the id, so a stop never sees a half entry.
    std::lock_guard lock(live().mutex);
    int rc = posix_spawn(&pid, request.program.c_str(), &res.actions, &res.attr, argv.data(), environ);
    if (rc != 0) {
      state->set_pid(-1);
      return fail(rc);
    }
    live().table.emplace(pid, state);
  }
  state->set_pid(pid);

  Child child;
  child.pid_ = static_cast<std::uint32_t>(pid);
  child.state_ = state;
  for (int fd = 0; fd < 3; ++fd) {
    if (modes[fd] != Stdio::Pipe) continue;
    int ours = fd == 0 ? 1 : 0;
    child.fds_[fd] = res.pipes[fd][ours];
    res.pipes[fd][ours] = -1;
  }
  return child;
}

std::optional<Captured> capture(Child& child, std::optional<std::chrono::steady_clock::time_point> deadline,
                                std::string* error) {
  Captured result;
  std::string* sinks[2] = {&result.out, &result.err};
  int fds[2] = {child.stdout_fd(), child.stderr_fd()};
  char buf[8192];
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd pfd[2];
    nfds_t n = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0) continue;
      pfd[n] = {fds[i], POLLIN, 0};
      which[n++] = i;
    }
    int timeout = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      timeout = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
    }
    int rc = poll(pfd, n, timeout);
    if (rc < 0) {
      if (errno == EINTR) continue;
      if (error) *error = os_error_text(errno);
      return std::nullopt;
    }
    if (rc == 0) return std::nullopt;
    for (nfds_t k = 0; k < n; ++k) {
      if (!pfd[k].revents) continue;
      int i = which[k];
      ssize_t got = ::read(fds[i], buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        if (error) *error = os_error_text(errno);
        return std::nullopt;
      }
      if (got == 0) fds[i] = -1;  // end of this stream
      else sinks[i]->append(buf, static_cast<size_t>(got));
    }
  }
  if (!deadline) {
    result.status = child.wait();
    return result;
  }
  auto status = child.wait_until(*deadline);
  if (!status) return std::nullopt;
  result.status = *status;
  return result;
}

bool force_stop_own_child(std::uint32_t pid) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
  std::lock_guard lock(live().mutex);
  auto it = live().table.find(static_cast<pid_t>(pid));
  if (it == live().table.end()) return false;
  return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

std::string describe_end(std::string_view program, const ExitStatus& status) {
  std::string text(program);
  if (status.code) text += " exited with code " + std::to_string(*status.code);
  else text += " was ended by signal " + std::to_string(status.signal);
  return text;
}

}  // namespace lanvora::platform
