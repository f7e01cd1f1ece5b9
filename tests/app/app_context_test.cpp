#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_context.h"

namespace lanvora::app {
namespace {

struct StartCase {
  std::vector<std::string> argv;
  bool shown;
};

class MainShownAtLoad : public ::testing::TestWithParam<StartCase> {};

// The native decision must match what the page reads from cli:cli_matches.
TEST_P(MainShownAtLoad, UnlessStartedByTheAutostartFlag) {
  auto context = build_app_context();
  show_main_unless_autostarted(context, GetParam().argv);
  int mains = 0;
  for (const auto& w : context.config.windows) {
    if (w.label != "main") continue;
    ++mains;
    EXPECT_FALSE(w.visible);  // shown by the framework or the page, never by the configuration
    EXPECT_EQ(w.show_at_creation, GetParam().shown);
  }
  EXPECT_EQ(mains, 1);
}

INSTANTIATE_TEST_SUITE_P(Arguments, MainShownAtLoad,
                         ::testing::Values(StartCase{{"lanvora-game"}, true},
                                           StartCase{{"lanvora-game", "--task-auto-start"}, false},
                                           StartCase{{"lanvora-game", "--other", "--task-auto-start"}, false},
                                           StartCase{{"lanvora-game", "--task-auto-start=true"}, true},
                                           StartCase{{"lanvora-game", "--", "--task-auto-start"}, true},
                                           StartCase{{"--task-auto-start"}, true}));  // argv[0] is the program

}  // namespace
}  // namespace lanvora::app
