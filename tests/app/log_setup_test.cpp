/*
 * Tests log_settings and framework::log::install. They cover the record line format and the three
 * targets, size limit and level that log_settings chooses. They also check that an existing file
 * over the size limit is begun anew while one at the limit is appended to, that lower levels are
 * filtered out, and that an unknown executable folder or a blocked folder fails. Each LogSetup
 * test gets its own folder under the temp directory, with the executable path pointed inside it.
 * TearDown installs empty settings to close the files before removing the folder.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "framework/log.h"
#include "app/setup_app.h"
#include "platform/exe_path.h"
#include "support/exe_path_override.h"

namespace lanvora::app {
namespace {

namespace fs = std::filesystem;
using framework::log::Level;

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LogSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs and separate tests from sharing a folder.
    root_ = fs::temp_directory_path() / ("lanvora-log-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "prog");
    platform::override_exe_path_for_tests((root_ / "prog/lanvora-game").string());
  }
  void TearDown() override {
    platform::override_exe_path_for_tests(std::nullopt);
    framework::log::install({});  // closes the files
    fs::remove_all(root_);
  }
  framework::log::Settings settings() {
    auto s = log_settings("test.lanvora.app");
    EXPECT_TRUE(s);
    // The app-data log folder is moved into the test folder so no real logs are touched.
    s->log_dir = (root_ / "appdata/logs").string();
    return *s;
  }
  fs::path gui_log() const { return root_ / "prog/lanvora/guiLogs/lanvora-game.log"; }
  fs::path app_log() const { return root_ / "appdata/logs/lanvora-game.log"; }
  fs::path root_;
};

TEST(LogFormat, RecordLineInUtc) {
  using namespace std::chrono;
  framework::log::Record r{Level::Error, "app_lib", "failed to get game release",
                           sys_days{year{2026} / 3 / 4} + hours{5} + minutes{6} + seconds{7}};
  // The line is date and time in brackets, then target, then the upper-case level, then the
  // message.
  EXPECT_EQ(framework::log::format_record(r), "[2026-03-04][05:06:07][app_lib][ERROR] failed to get game release");
}

TEST_F(LogSetup, TargetsAndSizes) {
  auto s = settings();
  ASSERT_EQ(s.targets.size(), 3u);
  EXPECT_EQ(s.targets[2].folder, (root_ / "prog/lanvora/guiLogs").string());
  EXPECT_EQ(s.max_file_size, 50000u);
  EXPECT_EQ(s.level, Level::Error);
}

TEST_F(LogSetup, LargeLeftoverBegunAnewSmallOneContinuedOnlyErrorsPass) {
  fs::create_directories(gui_log().parent_path());
  fs::create_directories(app_log().parent_path());
  // 50001 bytes is one over the 50000 limit, so this file is begun anew; the 50000-byte one is at
  // the limit and is continued.
  std::ofstream(gui_log()) << std::string(50001, 'x');
  std::ofstream(app_log()) << std::string(50000, 'y');
  // install answers an error when it fails, so false means it worked.
  ASSERT_FALSE(framework::log::install(settings()));
  // Warn is below the Error level and must reach neither file.
  framework::log::write(Level::Warn, "app_lib", "dropped");
  framework::log::write(Level::Error, "app_lib", "kept");
  const std::string gui = read(gui_log()), app = read(app_log());
  EXPECT_EQ(gui.find('x'), std::string::npos);
  EXPECT_EQ(app.substr(0, 50000), std::string(50000, 'y'));
  for (const std::string& text : {gui, app}) {
    EXPECT_NE(text.find("[app_lib][ERROR] kept\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
  }
}

TEST_F(LogSetup, UnknownExecutableFolderWritesNoLogAtTheRoot) {
  // An empty executable path gives no settings rather than logs written at the filesystem root.
  platform::override_exe_path_for_tests("");
  EXPECT_FALSE(log_settings("test.lanvora.app"));
}

TEST_F(LogSetup, FolderThatCannotBeMadeIsAnError) {
  auto s = settings();
  // A file where the folder must go makes creating the folder fail.
  std::ofstream(root_ / "prog/lanvora") << "a file where the folder should be";
  EXPECT_TRUE(framework::log::install(s));
}

}  // namespace
}  // namespace lanvora::app
