/*
 * Checks that trim_white_space strips Unicode White_Space from both ends only, and that to_lower
 * lowers ASCII and non-ASCII capitals.
 */
#include <gtest/gtest.h>

#include "core_control/text.h"

namespace lanvora::core_control {
namespace {

TEST(Text, TrimsUnicodeWhiteSpaceAndLowersCase) {
  EXPECT_EQ(trim_white_space(" \t\r\n\xC2\xA0x  y\xE3\x80\x80\xE2\x80\xA8\n"), "x  y");
  // Input made only of white space trims to the empty string.
  EXPECT_EQ(trim_white_space(" \xC2\x85 \n"), "");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "z"), "\xE2\x80\x8B" "z");  // zero-width space is not White_Space
  EXPECT_EQ(to_lower("Lanvora-CORE.\xC3\x84\xCE\xA3\xD0\x96"), "lanvora-core.\xC3\xA4\xCF\x83\xD0\xB6");
}

}  // namespace
}  // namespace lanvora::core_control
