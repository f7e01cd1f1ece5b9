// Throughput of the core's output path: a fake core writes short lines as fast as it can; they go
// through the runner, the line channel and the forwarder into a counting emitter. The baseline is
// the same program's bytes read from the pipe and split at LF by a plain loop, in the same run.
// The two alternate over several rounds; the medians are compared.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "core_control/core_commands.h"
#include "platform/exe_path.h"
#include "platform/process.h"
#include "support/exe_path_override.h"
#include "median.h"

namespace {

using namespace lanvora;
using Clock = std::chrono::steady_clock;

// Lines per second of reading the writer's output with read() and counting LFs.
double plain_loop(const std::string& writer, long lines) {
  std::string error;
  auto t0 = Clock::now();
  auto child = platform::spawn({writer, {std::to_string(lines)}, platform::Stdio::Null, platform::Stdio::Pipe,
                                platform::Stdio::Inherit},
                               &error);
  if (!child) {
    std::fprintf(stderr, "cannot start %s: %s\n", writer.c_str(), error.c_str());
    std::exit(1);
  }
  char buf[8192];
  long seen = 0;
  for (;;) {
    ssize_t n = read(child->stdout_fd(), buf, sizeof buf);
    if (n <= 0) break;
    for (const char *p = buf, *end = buf + n; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) {
      ++seen;
    }
  }
  double s = seconds_since(t0);
  child->wait();
  if (seen != lines) std::fprintf(stderr, "plain loop saw %ld lines of %ld\n", seen, lines);
  return static_cast<double>(seen) / s;
}

struct RunnerRound {
  double lines_per_second;
  long lost;
};

// Lines per second through run_command into an emitter that counts the output events.
RunnerRound through_runner(long lines) {
  struct Counter {
    std::mutex mutex;
    std::condition_variable done;
    std::atomic<long> events{0};
  };
  auto counter = std::make_shared<Counter>();
  const long want = lines + 1;  // the echo line first
  framework::AppHandle app{[counter, want](std::string_view event, const nlohmann::json&) {
    if (event != "command-output") return;
    if (++counter->events == want) {
      std::lock_guard lock(counter->mutex);
      counter->done.notify_all();
    }
  }};
  auto t0 = Clock::now();
  core_control::run_command(app, {std::to_string(lines)}, std::nullopt);
  std::unique_lock lock(counter->mutex);
  if (!counter->done.wait_for(lock, std::chrono::minutes(5), [&] { return counter->events >= want; }))
    std::fprintf(stderr, "only %ld of %ld output events came\n", counter->events.load(), want);
  const double s = seconds_since(t0);
  return {static_cast<double>(counter->events.load() - 1) / s, std::max(0L, want - counter->events.load())};
}

}  // namespace

int main(int argc, char** argv) {
  long lines = argc > 1 ? std::atol(argv[1]) : 2000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  std::string self = *platform::current_exe_path(nullptr);
  std::string folder = self.substr(0, self.find_last_of('/')) + "/core-output";
  // The runner starts <program folder>/lanvora/lanvora-core; the writer is built there.
  platform::override_exe_path_for_tests(folder + "/lanvora-game");
  std::string writer = folder + "/lanvora/lanvora-core";

  // The runner's own console lines ("child id", "end") go nowhere, so that the figures below stay
  // the last lines whatever the threads of a round still print.
  const int out = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  FILE* report = ::fdopen(out, "w");

  std::vector<double> plain, runner;
  long lost = 0;
  for (int round = 0; round < rounds; ++round) {
    plain.push_back(plain_loop(writer, lines));
    const RunnerRound r = through_runner(lines);
    runner.push_back(r.lines_per_second);
    lost += r.lost;
  }
  const double p = median(plain), r = median(runner);
  std::fprintf(report, "core output, %ld lines, median of %d interleaved rounds:\n", lines, rounds);
  std::fprintf(report, "  plain read loop over the pipe:      %12.0f lines/s\n", p);
  std::fprintf(report, "  runner + channel + forwarder:       %12.0f lines/s, %ld lost\n", r, lost);
  std::fprintf(report, "core output ratio runner / plain loop: %.3f (goal >= 0.7; plain loop %.2f M lines/s, %ld lost)\n", r / p,
              p / 1e6, lost);
  std::fclose(report);
  return 0;
}
