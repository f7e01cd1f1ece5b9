/*
 * Both writers share one mutex, so lines to standard output and standard error never interleave.
 * Each line is built before locking, written with one fwrite and flushed.
 */
#include "platform/console.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace lanvora::platform {
namespace {
std::mutex g_console_mutex;

void write_line(FILE* stream, std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  std::lock_guard lock(g_console_mutex);
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}
}  // namespace

void console_line(std::string_view text) { write_line(stdout, text); }
void console_error_line(std::string_view text) { write_line(stderr, text); }

}  // namespace lanvora::platform
