#pragma once
// What the benchmarks share: timing a round, and the median of the rounds (what each prints, so
// one slow round does not sway it).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

// Seconds passed on the steady clock since `start`.
inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of the rounds' values.

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
