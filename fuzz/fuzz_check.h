#pragma once
// What a fuzz target does when an input shows a fault: say which property broke and abort, so
// libFuzzer keeps the input and a replay fails.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                            \
  do {                                                                         \
    if (!(condition)) {                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s)\n", what, #condition); \
      std::abort();                                                            \
    }                                                                          \
  } while (0)
