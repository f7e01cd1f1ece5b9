/*
 * Tests the UTF-8 helpers. Lossy decoding is checked against a table of inputs and expected
 * outputs, and validity is checked on the same rows. Trimming and lower-casing are checked on
 * mixed ASCII and non-ASCII text.
 */
#include <gtest/gtest.h>

#include "core/text.h"

namespace lanvora::core {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// A truncated but well-formed start becomes one replacement. A lead byte whose next byte is out of
// range, as in the overlong, surrogate and out-of-range rows, gets one replacement per byte.
TEST(Text, LossyDecodingReplacesEachMaximalInvalidPart) {
  struct Case {
    std::string in, out;
  };
  for (const auto& c : std::vector<Case>{
           {"plain \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "plain \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
           {"a\xE4\xB8", "a" + R},                // a truncated character is one replacement
           {"\xE4\xB8z", R + "z"},
           {"\xC0\xAF", R + R},                   // overlong form
           {"\xED\xA0\x80", R + R + R},           // surrogate
           {"\xF0\x80\x80", R + R + R},           // overlong four-byte start
           {"\xF4\x90\x80\x80", R + R + R + R},   // beyond U+10FFFF
           {"\xFF" "b", R + "b"},
       }) {
    EXPECT_EQ(from_utf8_lossy(c.in), c.out) << c.in;
    // The table also drives is_valid_utf8: it must be true exactly on the rows that lossy decoding
    // leaves unchanged.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(Text, TrimsUnicodeWhiteSpaceAndLowersCase) {
  EXPECT_EQ(trim_white_space(" \t\r\n\xC2\xA0x  y\xE3\x80\x80\xE2\x80\xA8\n"), "x  y");
  // Input made only of white space trims to the empty string.
  EXPECT_EQ(trim_white_space(" \xC2\x85 \n"), "");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "z"), "\xE2\x80\x8B" "z");  // zero-width space is not White_Space
  EXPECT_EQ(to_lower("Lanvora-CORE.\xC3\x84\xCE\xA3\xD0\x96"), "lanvora-core.\xC3\xA4\xCF\x83\xD0\xB6");
}

}  // namespace
}  // namespace lanvora::core
