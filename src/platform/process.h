#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanvora::platform {

// Where one standard stream of a child goes.
enum class Stdio {
  Inherit,  // the launcher's own
  Null,     // the null device
  Pipe,     // a pipe whose other end the launcher holds
};

struct SpawnRequest {
  std::string program;            // path of the program, run as is: no search, no shell
  std::vector<std::string> args;  // arguments after the program, each passed as one
  Stdio in = Stdio::Inherit;
  Stdio out = Stdio::Inherit;
  Stdio err = Stdio::Inherit;
  std::string cwd;                // working directory of the child; empty: the launcher's
};

struct ExitStatus {
  std::optional<int> code;  // exit code when the child exited by itself
  int signal = 0;           // the signal that ended it, otherwise
  bool success() const { return code == 0; }
};

// How a child that did not succeed ended, for a message: "<program> exited with code N" or
// "<program> was ended by signal S".
std::string describe_end(std::string_view program, const ExitStatus& status);

namespace detail {
struct ChildState;
}

// A child this launcher started. Dropping the handle closes its pipe ends but neither waits for
// nor stops the child: every child is reaped in the background as soon as it ends, so none is
// left a zombie, whether anyone waits for it or not.
class Child {
 public:
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  std::uint32_t pid() const { return pid_; }
  // The launcher's ends of the piped streams; -1 for a stream that is not piped (or closed).
  int stdin_fd() const { return fds_[0]; }
  int stdout_fd() const { return fds_[1]; }
  int stderr_fd() const { return fds_[2]; }
  void close_stdout();

  // Waits until the child has ended.
  ExitStatus wait();
  // The same, giving up at the deadline (the child then goes on running).
  std::optional<ExitStatus> wait_until(std::chrono::steady_clock::time_point deadline);
  // Runs `hook` once the child has ended: at once when it has, otherwise on its reaper's thread
  // right after the reaping. One hook per child; a later one takes the place of an earlier one.
  void on_end(std::function<void(ExitStatus)> hook);

 private:
  friend std::optional<Child> spawn(const SpawnRequest&, std::string*);
  Child() = default;
  void close_fds();

  std::uint32_t pid_ = 0;
  int fds_[3] = {-1, -1, -1};
  std::shared_ptr<detail::ChildState> state_;
};

// Starts a program with the launcher's working directory and environment, the standard streams
// as asked and no other descriptor of the launcher. On failure answers nothing and puts the
// system's description into *error.
std::optional<Child> spawn(const SpawnRequest& request, std::string* error);

struct Captured {
  std::string out;  // everything the child wrote to its piped standard output
  std::string err;  // the same for standard error
  ExitStatus status;
};

// Reads the child's piped standard output and standard error to their end, then waits for it to
// end. With a deadline, answers nothing when it passes first (the child then goes on running).
// Answers nothing with *error set when a read fails.
std::optional<Captured> capture(Child& child, std::optional<std::chrono::steady_clock::time_point> deadline,
                                std::string* error);

// Force-stops (SIGKILL) `pid` when it names a child that this launcher started and that has not
// been reaped yet, so the id cannot have passed to another process. Any other id is left alone
// and answers false.
bool force_stop_own_child(std::uint32_t pid);

struct ProcessEntry {
  std::uint32_t pid;
  std::string name;  // base name of the process's executable
};

// The running processes, by ascending id. The name comes from the executable's path, or the
// kernel's command name when that path cannot be read (another user's process, a kernel thread).
std::vector<ProcessEntry> list_processes();

}  // namespace lanvora::platform
