#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "platform/file_capabilities.h"
#include "platform/process_test_support.h"
#include "system/core_permission.h"

namespace lanvora::system {
namespace {

namespace fs = std::filesystem;

// A folder of stand-ins for pkexec and setcap and an installed core; the stand-in setcap leaves a
// mark that the permission check reads, as the real one leaves the file's capability.
class CorePermission : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lanvora-corecap-XXXXXX";
    root_ = mkdtemp(tmpl);
    core_ = root_ + "/it's core";
    std::ofstream(core_) << "#!/bin/sh\n";
    fs::permissions(core_, fs::perms::owner_all);
    tools_ = {root_, [this](const std::string& core) { return core == core_ && fs::exists(root_ + "/granted"); }};
  }
  void TearDown() override { fs::remove_all(root_); }

  void program(const std::string& name, const std::string& body) {
    const std::string path = root_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  // pkexec runs what it is given, after recording it; setcap records its arguments and marks.
  void stand_ins(const std::string& pkexec_body = "exec \"$@\"") {
    program("pkexec", "printf '%s\\n' \"$@\" > " + root_ + "/pkexec.args\n" + pkexec_body);
    program("setcap", "touch " + root_ + "/granted");
  }
  std::string pkexec_args() { return lanvora::testing::read_file(root_ + "/pkexec.args"); }

  CorePermissionOutcome ensure(const std::string& core) {
    auto result = std::make_shared<std::promise<CorePermissionOutcome>>();
    ensure_core_net_admin(tools_, core, [result](CorePermissionOutcome o) { result->set_value(std::move(o)); });
    auto fut = result->get_future();
    if (fut.wait_for(lanvora::testing::kPatience) != std::future_status::ready) return {"no answer", "", "", ""};
    return fut.get();
  }
  // Writes the core anew, as an update does.
  void reinstall() {
    fs::remove(core_);
    std::ofstream(core_) << "#!/bin/sh\n# new\n";
  }

  std::string root_, core_;
  CorePermissionTools tools_;
};

TEST_F(CorePermission, AsksTheAdministratorOnceThroughPkexecAndSetcap) {
  stand_ins();
  auto o = ensure(core_);
  EXPECT_EQ(o.state, "granted") << o.reason << " " << o.detail;
  EXPECT_EQ(pkexec_args(), root_ + "/setcap\ncap_net_admin+ep\n" + core_ + "\n");
  // From now on the core has it: nobody is asked.
  fs::remove(root_ + "/pkexec.args");
  EXPECT_EQ(ensure(core_).state, "present");
  EXPECT_FALSE(fs::exists(root_ + "/pkexec.args"));
  EXPECT_EQ(ensure(root_ + "/no-core").state, "absent");
}

TEST_F(CorePermission, ARefusalSaysWhyAndTheCommandThatMendsIt) {
  stand_ins("echo 'Error executing command as another user: Not authorized' >&2; exit 127");
  auto o = ensure(core_);
  EXPECT_EQ(o.state, "missing");
  EXPECT_EQ(o.reason, "refused");
  EXPECT_EQ(o.detail, "Error executing command as another user: Not authorized");
  EXPECT_EQ(o.manual_command, "sudo setcap cap_net_admin+ep '" + root_ + "/it'\\''s core'");
  // The same core file is not asked for again; a new install is.
  fs::remove(root_ + "/pkexec.args");
  EXPECT_EQ(ensure(core_).reason, "asked-before");
  EXPECT_FALSE(fs::exists(root_ + "/pkexec.args"));
  reinstall();
  EXPECT_EQ(ensure(core_).reason, "refused");
  EXPECT_TRUE(fs::exists(root_ + "/pkexec.args"));
}

TEST_F(CorePermission, MissingProgramsAndAnIneffectiveGrantAreSaid) {
  struct Case {
    const char* without;  // the stand-in taken away
    const char* reason;
  } cases[] = {{"pkexec", "no-pkexec"}, {"setcap", "no-setcap"}};
  for (const auto& c : cases) {
    stand_ins();
    fs::remove(root_ + "/" + c.without);
    // Said each time: nobody was asked.
    for (int i = 0; i < 2; ++i) {
      auto o = ensure(core_);
      EXPECT_EQ(o.state, "missing") << c.without;
      EXPECT_EQ(o.reason, c.reason);
    }
    EXPECT_FALSE(fs::exists(root_ + "/granted"));
  }
  stand_ins();
  program("setcap", "exit 0");  // succeeds, yet the file keeps nothing (nosuid, no xattrs)
  reinstall();
  EXPECT_EQ(ensure(core_).reason, "ineffective");
}

// libcap's reading of a real file's capabilities (setting them needs CAP_SETFCAP).
TEST(FileCapabilities, NetAdminNeedsPermittedAndEffective) {
  char tmpl[] = "/tmp/lanvora-filecap-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string file = dir + "/core";
  std::ofstream(file) << "x";
  EXPECT_FALSE(platform::file_grants_net_admin(file));
  EXPECT_FALSE(platform::file_grants_net_admin(dir + "/none"));
  auto set = [&](const std::string& caps) { return std::system(("setcap " + caps + " " + file + " 2>/dev/null").c_str()) == 0; };
  if (!set("cap_net_admin+p")) {
    fs::remove_all(dir);
    GTEST_SKIP() << "file capabilities cannot be set here";
  }
  EXPECT_FALSE(platform::file_grants_net_admin(file));
  ASSERT_TRUE(set("cap_net_admin+ep"));
  EXPECT_TRUE(platform::file_grants_net_admin(file));
  ASSERT_TRUE(set("cap_net_raw+ep"));
  EXPECT_FALSE(platform::file_grants_net_admin(file));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lanvora::system
