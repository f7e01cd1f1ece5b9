#pragma once
// The Chromium settings every web engine of this program starts with (the benchmarks' reference
// program starts with them too, so the two are compared alike).
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace lanvora::framework {

// Hidden windows must keep their timers at pace (the tray window and the listener page). All
// windows show the program's own origin, so they share one renderer process instead of one each.
// Chromium refuses to start as root with its sandbox on.
inline void prepare_web_engine_environment() {
  std::string flags = "--disable-background-timer-throttling --disable-renderer-backgrounding "
                      "--disable-backgrounding-occluded-windows --process-per-site";
  if (const char* existing = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) flags = std::string(existing) + " " + flags;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
}

}  // namespace lanvora::framework
