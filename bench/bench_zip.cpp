// Extraction throughput of a release-like zip of about 100 MB, one archive per method, beside a
// system extractor working on the same file in the same run: bsdtar -xf, or 7zz x for Deflate64,
// which libarchive does not read. Throughput is in MB (10^6 bytes) of extracted data per second.
// Rounds alternate between the two, each into an empty folder; "deflate-replace" extracts over
// the files of the round before instead (an update of an installed core). The figures are
// medians, the ratio the median of the rounds' ratios. Arguments, when given, pick the rows.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/exe_path.h"
#include "services/zip/extract_core_zip.h"
#include "support/exe_path_override.h"
#include "median.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

constexpr int kRounds = 5;

// Executable-like data: a vocabulary of short byte strings drawn with a skewed distribution and
// sprinkled with noise, which compresses about as well as a real program does.
std::string release_like(std::size_t size, std::uint64_t seed) {
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  std::vector<std::string> vocabulary(4096);
  for (auto& word : vocabulary) {
    word.resize(2 + next() % 15);
    for (auto& c : word) c = static_cast<char>(next());
  }
  std::string out;
  out.reserve(size + 64);
  while (out.size() < size) {
    std::uint64_t r = next();
    if (r % 8 == 0) {
      for (unsigned n = 1 + (r >> 8) % 24; n > 0; --n) out.push_back(static_cast<char>(next()));
    } else {
      std::uint64_t a = next() % vocabulary.size(), b = next() % vocabulary.size();
      out += vocabulary[a * b / vocabulary.size()];
    }
  }
  out.resize(size);
  return out;
}

void write_file(const fs::path& path, const std::string& data, fs::perms perms) {
  std::ofstream(path, std::ios::binary) << data;
  fs::permissions(path, perms);
}

// Runs a program (no shell) with its output discarded; answers whether it succeeded.
bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double seconds_of(const std::function<bool()>& extract) {
  const auto start = std::chrono::steady_clock::now();
  return extract() ? seconds_since(start) : -1;
}

void empty_folder(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
}

// Our extraction prints a line per entry; the benchmark's own output should stay readable.
bool extract_quietly(const std::string& zip) {
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null, STDOUT_FILENO);
  close(null);
  auto error = lanvora::services::extract_core_zip(zip);
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  if (error) std::fprintf(stderr, "extraction failed: %s\n", error->c_str());
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path work = LANVORA_BENCH_WORK;
  fs::remove_all(work);
  const fs::path payload = work / "payload";
  fs::create_directories(payload);

  struct File {
    const char* name;
    std::size_t size;
    fs::perms perms;
  };
  const std::vector<File> files = {{"lanvora-core", 66'000'000, fs::perms(0755)},
                                   {"lanvora-cli", 34'000'000, fs::perms(0755)},
                                   {"README.md", 12'000, fs::perms(0644)},
                                   {"LICENSE", 8'000, fs::perms(0644)}};
  std::uint64_t total = 0;
  std::vector<std::string> make = {LANVORA_ZIP_PYTHON, LANVORA_ZIPGEN, "archive", "", "", "lanvora-linux-x86_64/"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    write_file(payload / files[i].name, release_like(files[i].size, 0x9E3779B97F4A7C15ull + i), files[i].perms);
    make.push_back((payload / files[i].name).string());
    total += files[i].size;
  }

  // Our extraction writes into the product folder beside a program in `program`.
  const fs::path program = work / "program";
  const fs::path target = program / "lanvora";
  lanvora::platform::override_exe_path_for_tests((program / "lanvora-game").string());
  const fs::path theirs = work / "theirs";

  std::printf("zip extraction, %.1f MB in %zu files, median of %d alternating rounds\n", total / 1e6, files.size(),
              kRounds);
  std::printf("%-16s %8s %11s   %-12s %9s %7s\n", "method", "zip MB", "ours MB/s", "baseline", "MB/s", "ratio");
  int status = 0;
  std::vector<std::string> rows(argv + 1, argv + argc);
  if (rows.empty()) rows = {"deflate", "deflate-replace", "deflate64", "zstd", "xz"};
  std::string summary;
  for (const std::string& row : rows) {
    const bool replace = row.ends_with("-replace");
    const std::string method = replace ? row.substr(0, row.size() - 8) : row;
    const std::string zip = (work / (method + ".zip")).string();
    make[3] = method;
    make[4] = zip;
    if (!fs::exists(zip) && !run(make)) {
      std::fprintf(stderr, "%s: making the archive failed\n", method.c_str());
      status = 1;
      continue;
    }
    const bool seven = method == "deflate64";
    const std::vector<std::string> baseline =
        seven ? std::vector<std::string>{"7zz", "x", "-y", "-bso0", "-bsp0", "-o" + theirs.string(), zip}
              : std::vector<std::string>{"bsdtar", "-xf", zip, "-C", theirs.string()};
    std::vector<double> ours_s, base_s, ratios;
    empty_folder(target);
    empty_folder(theirs);
    bool ok = !replace || (extract_quietly(zip) && run(baseline));
    for (int i = 0; i < kRounds && ok; ++i) {
      if (!replace) empty_folder(target);
      double ours = seconds_of([&] { return extract_quietly(zip); });
      if (!replace) empty_folder(theirs);
      double base = seconds_of([&] { return run(baseline); });
      ok = ours >= 0 && base >= 0;
      if (!ok) break;
      ours_s.push_back(ours);
      base_s.push_back(base);
      ratios.push_back(base / ours);
    }
    if (!ok || ratios.empty()) {
      std::fprintf(stderr, "%s: an extraction failed\n", row.c_str());
      status = 1;
      continue;
    }
    double ours_rate = total / 1e6 / median(ours_s), base_rate = total / 1e6 / median(base_s);
    const char* base_name = seven ? "7zz x" : "bsdtar -xf";
    std::printf("%-16s %8.1f %11.1f   %-12s %9.1f %7.2f\n", row.c_str(), fs::file_size(zip) / 1e6, ours_rate,
                base_name, base_rate, median(ratios));
    std::fflush(stdout);
    char part[160];
    std::snprintf(part, sizeof part, "%s%s %.2f (%s %.0f MB/s)", summary.empty() ? "" : ", ", row.c_str(),
                  median(ratios), base_name, base_rate);
    summary += part;
  }
  std::printf("extraction ratio ours/baseline: %s\n", summary.c_str());
  lanvora::platform::override_exe_path_for_tests(std::nullopt);
  fs::remove_all(work);
  return status;
}
