/*
 * Tests `user_agent_from_draws`, which fills one of five browser templates from four draws
 * (template index, major version, minor version, patch), and `random_user_agent`, which makes
 * those draws itself. The extreme draws show the ranges: template 0 to 4, major 70 to 89, and
 * minor and patch 0 to 9. The other tests check the shape and spread of many random texts, and
 * that two threads get different sequences.
 */
#include <map>
#include <regex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "services/user_agent.h"

namespace lanvora::services {
namespace {

// Templates 0, 2 and 4 with the lowest and highest draws; template 4 repeats the version after
// "rv:".
TEST(UserAgent, ExtremeDrawsFillEveryPlaceholder) {
  EXPECT_EQ(user_agent_from_draws(0, 70, 0, 0),
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/70.0.0 Safari/537.36");
  EXPECT_EQ(user_agent_from_draws(4, 89, 9, 9),
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:89.9.9) Gecko/20100101 Firefox/89.9.9");
  EXPECT_EQ(user_agent_from_draws(2, 75, 3, 1),
            "Mozilla/5.0 (iPhone; CPU iPhone OS 14_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
            "Version/75.3.1 Mobile/15E148 Safari/604.1");
}

// The Windows marker ends in ") " so it does not match the Firefox text, where "; rv:" follows
// "x64". Each text therefore matches exactly one marker.
TEST(UserAgent, RandomTextsStayInsideThePool) {
  // Length of each template's result: every placeholder of nine characters becomes six.
  const std::map<std::string, std::size_t> lengths = {
      {"Windows NT 10.0; Win64; x64) ", 108}, {"Macintosh", 119}, {"iPhone", 137}, {"Android", 115}, {"rv:", 82}};
  // A major version of 70 to 89 followed by a single-digit minor and patch.
  const std::regex version(R"((7[0-9]|8[0-9])\.[0-9]\.[0-9])");
  std::set<std::string> kinds, versions;
  for (int i = 0; i < 4000; ++i) {
    const std::string ua = random_user_agent();
    // Any "{" or "}" left would mean a placeholder was not filled.
    ASSERT_EQ(ua.find_first_of("{}"), std::string::npos) << ua;
    std::string kind;
    for (const auto& [marker, length] : lengths)
      if (ua.find(marker) != std::string::npos) kind = marker;
    ASSERT_FALSE(kind.empty()) << ua;
    EXPECT_EQ(ua.size(), lengths.at(kind)) << ua;
    kinds.insert(kind);
    std::vector<std::string> found;
    for (std::sregex_iterator it(ua.begin(), ua.end(), version), end; it != end; ++it) found.push_back(it->str());
    // Only the "rv:" template holds the version twice, and both copies must be equal.
    ASSERT_EQ(found.size(), kind == "rv:" ? 2u : 1u) << ua;
    if (found.size() == 2) {
      EXPECT_EQ(found[0], found[1]) << ua;
    }
    versions.insert(found[0]);
  }
  // With 4000 draws, every template should appear and most of the versions should be seen.
  EXPECT_EQ(kinds.size(), 5u);
  EXPECT_GT(versions.size(), 1000u);  // of 2,000 possible texts
}

// Each thread draws 200 texts. Equal sequences would point to generators seeded the same way.
TEST(UserAgent, ThreadsDrawFromTheirOwnGenerators) {
  std::vector<std::string> a(200), b(200);
  std::thread t1([&] { for (auto& s : a) s = random_user_agent(); });
  std::thread t2([&] { for (auto& s : b) s = random_user_agent(); });
  t1.join();
  t2.join();
  EXPECT_NE(a, b);  // seeded apart from the system, not from a shared constant
}

}  // namespace
}  // namespace lanvora::services
