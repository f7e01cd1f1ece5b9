/*
 * Tests lossy UTF-8 decoding and validation against one rule, one replacement per maximal invalid
 * part, and round-trips of append_utf8 and decode_utf8_char at the bounds of each encoded length.
 */
#include <gtest/gtest.h>

#include "util/utf8.h"

namespace lanvora::util {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidPart) {
  struct Case {
    std::string in, out;
  };
  // A truncated but valid prefix gives one replacement, while bytes that cannot continue any valid
  // sequence at that point, as in the overlong, surrogate and too-large cases, each give their
  // own.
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
    // Input is valid exactly when lossy decoding leaves it unchanged, which holds for every case
    // listed.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(Utf8, EncodesEachLengthAtItsBoundsAndDecodesItBack) {
  struct Case {
    char32_t cp;
    std::string bytes;
  };
  for (const auto& c : std::vector<Case>{
           {0x7F, "\x7F"},
           {0x80, "\xC2\x80"},
           {0x7FF, "\xDF\xBF"},
           {0x800, "\xE0\xA0\x80"},
           {0xFFFF, "\xEF\xBF\xBF"},
           {0x10000, "\xF0\x90\x80\x80"},
           {0x10FFFF, "\xF4\x8F\xBF\xBF"},
       }) {
    SCOPED_TRACE(static_cast<unsigned>(c.cp));
    std::string out = "x";  // appended, not overwritten
    append_utf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.bytes);
    // decode_utf8_char reads at index i and moves i past the character; starting at 1 skips the
    // "x".
    std::size_t i = 1;
    EXPECT_EQ(decode_utf8_char(out, i), c.cp);
    EXPECT_EQ(i, out.size());
  }
}

}  // namespace
}  // namespace lanvora::util
