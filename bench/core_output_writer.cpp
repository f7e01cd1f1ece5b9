// Fake core for bench_core_output: writes the number of short lines given as its argument to
// standard output as fast as it can.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
  long count = argc > 1 ? std::atol(argv[1]) : 1000000;
  static char buf[1 << 16];
  size_t used = 0;
  for (long i = 0; i < count; ++i) {
    if (used + 64 > sizeof buf) {
      if (write(1, buf, used) != static_cast<ssize_t>(used)) return 1;
      used = 0;
    }
    used += static_cast<size_t>(std::snprintf(buf + used, 64, "peer %08ld: new peer connection\n", i));
  }
  if (used && write(1, buf, used) != static_cast<ssize_t>(used)) return 1;
  return 0;
}
