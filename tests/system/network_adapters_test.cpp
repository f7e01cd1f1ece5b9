#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.h"

namespace lanvora::system {
namespace {

using nlohmann::json;

// A network namespace of this test with dummy interfaces, removed with them at the end.
class AdapterNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    if (test::run({"ip", "netns", "add", ns_}).exit_code != 0) GTEST_SKIP() << "cannot make a network namespace";
    made_ = true;
  }
  void TearDown() override {
    if (made_) test::run({"ip", "netns", "delete", ns_});
  }
  void ip(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"ip", "-n", ns_};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = test::run(argv);
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }
  // A dummy interface, or a bridge where the kernel has no dummy driver: both have no device.
  void add_dummy(const std::string& name, const std::string& alias = "") {
    std::vector<std::string> argv{"ip", "-n", ns_, "link", "add", name, "type", "dummy"};
    if (test::run(argv).exit_code != 0) ip({"link", "add", name, "type", "bridge"});
    if (!alias.empty()) ip({"link", "set", "dev", name, "alias", alias});
  }
  // The probe's answer inside the namespace.
  json probe() {
    auto r = test::run({"ip", "netns", "exec", ns_, ADAPTER_LIST_PROBE});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return json::parse(r.output);
  }

  std::string ns_ = "lanvora-adapters-" + std::to_string(getpid());
  bool made_ = false;
};

TEST_F(AdapterNamespace, ListsEveryInterfaceInIndexOrderWithItsAlias) {
  const std::string odd = "Intel(R) \"Ethernet\" C:\\path ünïcødé 网卡";
  add_dummy("zeta0", "Same alias");
  add_dummy("alpha0", odd);
  add_dummy("mid0");
  add_dummy("beta0", "Same alias");
  ip({"link", "set", "dev", "alpha0", "up"});  // state plays no part
  auto out = probe();
  EXPECT_EQ(out["records"], json::array());
  EXPECT_EQ(out["adapters"], json::parse(R"([["lo",""],["zeta0","Same alias"],["alpha0",)" + json(odd).dump() +
                                         R"(],["mid0",""],["beta0","Same alias"]])"));
}

TEST_F(AdapterNamespace, TextThatIsNotUtf8) {
  add_dummy("bad0", "bad \xff alias");
  add_dummy("bad\xff" "1", "never listed");
  add_dummy("good0", "ok");
  auto out = probe();
  EXPECT_EQ(out["records"], json::array());
  // The faulty description is mended; an adapter whose name is not text is left out.
  EXPECT_EQ(out["adapters"], json::parse(R"([["lo",""],["bad0","bad \ufffd alias"],["good0","ok"]])"));
}

}  // namespace
}  // namespace lanvora::system
