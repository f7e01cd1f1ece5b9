/*
 * Tests how a body becomes UTF-8: body_encoding picks an encoding from an optional Content-Type, a
 * byte-order mark overrides that choice, and decode_text converts the bytes. A parameterized table
 * covers header parsing and BOM rules; later tests cover label aliases, one high byte of each
 * single-byte encoding, and how the multi-byte decoders handle errors, push-back and input cut
 * short, with bytes written as hex and text as code points.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "util/text_encoding.h"
#include "util/utf8.h"

namespace lanvora::util {
namespace {

// A case's text as a test name: every byte other than a letter or digit becomes "_".
std::string case_name(const char* what) {
  std::string name;
  // gtest parameter names may hold only letters, digits and underscores, so "gbk bad lead byte"
  // becomes "gbk_bad_lead_byte".
  for (const char* c = what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

// content_type is nullopt when a body has no Content-Type header at all.
struct DecodeCase {
  const char* what;
  std::optional<std::string> content_type;
  std::string body;
  std::string text;  // UTF-8
};
// Printed by its name, so a listing or a failure says which case it is.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.what; }

class BodyDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BodyDecoding, FollowsCharsetAndByteOrderMark) {
  const auto& c = GetParam();
  // The whole body, any BOM included, goes to decode_text, so BOM handling is tested along with
  // the charset.
  EXPECT_EQ(decode_text(c.body, body_encoding(c.content_type)), c.text) << c.what;
}

const std::string kLatin = "caf\xE9 \x80";                     // windows-1252 bytes
const std::string kLatinAsUtf8 = "caf\xC3\xA9 \xE2\x82\xAC";  // café €

// The table shows that a header that fails to parse as a media type, or has a malformed parameter,
// is ignored entirely and the body decodes as UTF-8 with replacements; an unknown label also means
// UTF-8; the first charset parameter wins; and a BOM beats any charset, even replacement, which
// otherwise turns non-empty content into one U+FFFD and empty content into nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, BodyDecoding,
    ::testing::Values(
        DecodeCase{"no content type", std::nullopt, "{\"a\":1}", "{\"a\":1}"},
        DecodeCase{"ISO-8859-1 is windows-1252", "text/plain; charset=ISO-8859-1", kLatin, kLatinAsUtf8},
        DecodeCase{"quoted label with spaces", "text/plain;charset=\" Latin1 \"", kLatin, kLatinAsUtf8},
        DecodeCase{"upper-case parameter name", "application/json; CHARSET=us-ascii", kLatin, kLatinAsUtf8},
        DecodeCase{"first charset wins", "text/plain; charset=latin1; charset=utf-8", kLatin, kLatinAsUtf8},
        DecodeCase{"unassigned 1252 byte", "text/plain; charset=cp1252", "\x81", "\xC2\x81"},
        DecodeCase{"unknown label is UTF-8", "text/plain; charset=no-such-thing", "caf\xC3\xA9", "caf\xC3\xA9"},
        DecodeCase{"no charset", "application/json", "caf\xC3\xA9", "caf\xC3\xA9"},
        DecodeCase{"not a media type", "latin1", kLatin, "caf\xEF\xBF\xBD \xEF\xBF\xBD"},
        DecodeCase{"non-ASCII in the header", "text/plain; charset=latin1; x=\xE9", kLatin, "caf\xEF\xBF\xBD \xEF\xBF\xBD"},
        DecodeCase{"UTF-8 BOM dropped", "text/plain; charset=latin1", "\xEF\xBB\xBFok", "ok"},
        DecodeCase{"UTF-16LE BOM wins", "text/plain; charset=utf-8", std::string("\xFF\xFEh\0i\0", 6), "hi"},
        DecodeCase{"UTF-16BE BOM wins", std::nullopt, std::string("\xFE\xFF\0h\0i", 6), "hi"},
        DecodeCase{"utf-16 label", "text/plain; charset=utf-16", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
        DecodeCase{"utf-16be label, lone surrogate and odd byte", "text/plain; charset=utf-16be",
                   std::string("\xD8\x00\0a\0", 5), "\xEF\xBF\xBD" "a\xEF\xBF\xBD"},
        DecodeCase{"one invalid UTF-8 byte", std::nullopt, "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        DecodeCase{"truncated sequence then ASCII", std::nullopt, "\xE2\x82" "a", "\xEF\xBF\xBD" "a"},
        DecodeCase{"surrogate encoded in UTF-8", std::nullopt, "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        DecodeCase{"overlong and truncated at the end", std::nullopt, "\xC0\xAF\xF0\x9F\x98",
                   "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        DecodeCase{"empty body", "text/plain; charset=utf-16le", "", ""},
        DecodeCase{"a parameter without a value", "text/plain; charset=latin1; bad", kLatin, "caf\xEF\xBF\xBD \xEF\xBF\xBD"},
        DecodeCase{"an unterminated quote", "text/plain; charset=\"latin1", kLatin, "caf\xEF\xBF\xBD \xEF\xBF\xBD"},
        DecodeCase{"an empty value", "text/html;charset=;charset=latin1", kLatin, "caf\xEF\xBF\xBD \xEF\xBF\xBD"},
        DecodeCase{"trailing semicolon and spaces", "text/plain ; charset=latin1 ; ", kLatin, kLatinAsUtf8},
        DecodeCase{"gbk", "application/json; charset=gbk", "\xC4\xE3\xBA\xC3 ok", "\xE4\xBD\xA0\xE5\xA5\xBD ok"},
        DecodeCase{"gb2312 is gb18030 with its euro sign", "text/plain; charset=GB2312", "\x80\x81\x30\x81\x30",
                   "\xE2\x82\xAC\xC2\x80"},
        DecodeCase{"gbk bad lead byte before ASCII", "text/plain; charset=x-gbk", "\xFF" "a\x81", "\xEF\xBF\xBD" "a\xEF\xBF\xBD"},
        DecodeCase{"big5", "text/plain; charset=big5", "\xA7\x41\xA6\x6E", "\xE4\xBD\xA0\xE5\xA5\xBD"},
        DecodeCase{"shift_jis", "text/plain; charset=Shift_JIS", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
        DecodeCase{"euc-jp", "text/plain; charset=euc-jp", "\xC6\xFC", "\xE6\x97\xA5"},
        DecodeCase{"iso-2022-jp", "text/plain; charset=iso-2022-jp", "a\x1B$B\x46\x7C\x1B(Bb", "a\xE6\x97\xA5" "b"},
        DecodeCase{"euc-kr", "text/plain; charset=ks_c_5601-1987", "\xC7\xD1", "\xED\x95\x9C"},
        DecodeCase{"replacement for any content", "text/plain; charset=iso-2022-kr", "abc", "\xEF\xBF\xBD"},
        DecodeCase{"replacement of nothing", "text/plain; charset=hz-gb-2312", "", ""},
        DecodeCase{"a byte-order mark beats replacement", "text/plain; charset=replacement", "\xEF\xBB\xBFok", "ok"}),
    [](const auto& info) { return case_name(info.param.what); });

TEST(EncodingLabels, AliasesCaseAndWhitespace) {
  // Surrounding ASCII whitespace and case are ignored, but a space inside a label makes it
  // unknown, as "utf 8" shows.
  EXPECT_EQ(encoding_for_label(" \tUTF8\n"), TextEncoding::Utf8);
  EXPECT_EQ(encoding_for_label("unicode-1-1-utf-8"), TextEncoding::Utf8);
  EXPECT_EQ(encoding_for_label("ucs-2"), TextEncoding::Utf16Le);
  EXPECT_EQ(encoding_for_label("UnicodeFFFE"), TextEncoding::Utf16Be);
  EXPECT_EQ(encoding_for_label("ascii"), TextEncoding::Windows1252);
  EXPECT_EQ(encoding_for_label("utf 8"), std::nullopt);
  EXPECT_EQ(encoding_for_label("iso-8859-8-i"), TextEncoding::Iso8859_8I);
  EXPECT_EQ(encoding_for_label("x-user-defined"), TextEncoding::XUserDefined);
  // A quoted value has its backslash escapes removed, and the later latin1 parameter loses to the
  // first charset.
  EXPECT_EQ(charset_of_content_type("text/html;charset=\"a\\\"b\";charset=latin1"), "a\"b");
  // Whitespace inside the type or an empty type makes the header invalid, so no charset is
  // returned.
  EXPECT_EQ(charset_of_content_type("text /html; charset=latin1"), std::nullopt);
  EXPECT_EQ(charset_of_content_type("/html; charset=latin1"), std::nullopt);
}

struct LegacyByte {
  const char* label;
  char byte;
  const char* text;  // UTF-8
};

// One telling byte of each single-byte encoding, so a decoder that the system does not know
// or that reads the wrong table shows.
TEST(SingleByteEncodings, DecodeTheirHighHalf) {
  for (const auto& c : {
           LegacyByte{"ibm866", '\x80', "\xD0\x90"},          LegacyByte{"iso-8859-2", '\xA3', "\xC5\x81"},
           LegacyByte{"iso-8859-3", '\xA1', "\xC4\xA6"},      LegacyByte{"iso-8859-3", '\xA5', "\xEF\xBF\xBD"},
           LegacyByte{"iso-8859-4", '\xA2', "\xC4\xB8"},      LegacyByte{"iso-8859-5", '\xB0', "\xD0\x90"},
           LegacyByte{"iso-8859-6", '\xC7', "\xD8\xA7"},      LegacyByte{"iso-8859-7", '\xC1', "\xCE\x91"},
           LegacyByte{"iso-8859-8", '\xE0', "\xD7\x90"},      LegacyByte{"logical", '\xE0', "\xD7\x90"},
           LegacyByte{"iso-8859-10", '\xA1', "\xC4\x84"},     LegacyByte{"iso-8859-13", '\xA1', "\xE2\x80\x9D"},
           LegacyByte{"iso-8859-14", '\xA1', "\xE1\xB8\x82"}, LegacyByte{"iso-8859-15", '\xA4', "\xE2\x82\xAC"},
           LegacyByte{"iso-8859-16", '\xA1', "\xC4\x84"},     LegacyByte{"koi8-r", '\xC1', "\xD0\xB0"},
           LegacyByte{"koi8-u", '\xAE', "\xD1\x9E"},          LegacyByte{"macintosh", '\x80', "\xC3\x84"},
           LegacyByte{"tis-620", '\xA1', "\xE0\xB8\x81"},    LegacyByte{"windows-1250", '\x8A', "\xC5\xA0"},
           LegacyByte{"windows-1250", '\x81', "\xC2\x81"},    LegacyByte{"windows-1251", '\xC0', "\xD0\x90"},
           LegacyByte{"windows-1253", '\xC1', "\xCE\x91"},    LegacyByte{"windows-1253", '\xAA', "\xEF\xBF\xBD"},
           LegacyByte{"latin5", '\xD0', "\xC4\x9E"},          LegacyByte{"windows-1255", '\xE0', "\xD7\x90"},
           LegacyByte{"windows-1256", '\xC7', "\xD8\xA7"},    LegacyByte{"windows-1257", '\xC0', "\xC4\x84"},
           LegacyByte{"windows-1258", '\xC3', "\xC4\x82"},    LegacyByte{"x-mac-ukrainian", '\x80', "\xD0\x90"},
           LegacyByte{"x-user-defined", '\x80', "\xEF\x9E\x80"},
       }) {
    // Several labels are aliases, so this checks the label table as well as the decoder it leads
    // to.
    auto encoding = encoding_for_label(c.label);
    ASSERT_TRUE(encoding) << c.label;
    // The leading ASCII "a" must pass through unchanged ahead of the high byte.
    EXPECT_EQ(decode_text(std::string("a") + c.byte, *encoding), std::string("a") + c.text) << c.label;
  }
}

// Bytes written as hex pairs ("81 FF 41"), text as code points, so a case reads like the
// decoder's steps.
struct StandardCase {
  const char* label;
  const char* hex;
  std::vector<char32_t> text;
};

std::string from_hex(const char* hex) {
  std::string out;
  // The step is 3 while a separator follows a pair and 2 at the last one; "81 FF 41" reads at 0, 3
  // and 6, then stops at 8, so pairs must be split by exactly one character.
  for (std::size_t i = 0; hex[i]; i += hex[i + 2] ? 3 : 2) out += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
  return out;
}

void expect_decodes(const std::vector<StandardCase>& cases) {
  for (const auto& c : cases) {
    auto encoding = encoding_for_label(c.label);
    // An unknown label ends the whole call, skipping any cases after it.
    ASSERT_TRUE(encoding) << c.label;
    std::string want;
    for (char32_t cp : c.text) append_utf8(want, cp);
    EXPECT_EQ(decode_text(from_hex(c.hex), *encoding), want) << c.label << ": " << c.hex;
  }
}

constexpr char32_t R = kReplacementCharacter;

// Where a sequence fails, which bytes are read again, and the odd mappings of the indexes.
TEST(LegacyDecoders, ErrorsAndPushBack) {
  // After a failed sequence the decoder emits one U+FFFD and reads the failing byte again only if
  // it is ASCII: in "81 FF 41" the FF is dropped and 41 decodes alone, while in "81 30 41" the 30
  // that began a four-byte form and the 41 are both read again.
  expect_decodes({
      {"gbk", "81 FF 41", {R, 'A'}},             // a failed trail byte is read again only when ASCII
      {"gbk", "81 30 41", {R, '0', 'A'}},        // a short four-byte sequence: its second byte on
      {"gb18030", "81 30 81 FF", {R, '0', R}},   // ... and its second and third
      {"gb18030", "84 31 A5 30 41", {R, 'A'}},   // an unassigned four-byte code is one error
      {"gbk", "A3 A0", {0x3000}},
      {"gbk", "FE 51", {0xE816}},
      {"gb18030", "80 FF", {0x20AC, R}},
      {"gb18030", "81 30 81 30 81 35 F4 37", {0x80, 0xE7C7}},
      {"gb18030", "90 30 81 30 E3 32 9A 35", {0x10000, 0x10FFFF}},
      {"big5", "A1 45", {0x2027}},
      {"big5", "8E AB", {0x7DD2}},               // the Hong Kong additions
      {"big5", "87 40", {0x43F0}},
      {"big5", "88 62 88 A5", {0xCA, 0x304, 0xEA, 0x30C}},  // pointers that are a letter and a mark
      {"big5", "80 81 40", {R, R, '@'}},
      {"euc-jp", "AD A1", {0x2460}},
      {"euc-jp", "A1 C1", {0xFF5E}},
      {"euc-jp", "80 8E A1 8E E0", {R, 0xFF61, R}},
      {"euc-jp", "8F A1 41 8F 41", {R, 'A', R, 'A'}},
      {"shift_jis", "81 AD", {R}},
      {"shift_jis", "80 A0 A1 DF FD", {0x80, R, 0xFF61, 0xFF9F, R}},
      {"shift_jis", "81 39 F0 40", {R, '9', 0xE000}},  // Windows' user-defined area
      {"euc-kr", "81 80", {R}},
      {"euc-kr", "81 41 80 81 7B", {0xAC02, R, R, '{'}},
      {"macintosh", "C6 F0", {0x2206, 0xF8FF}},
      {"x-mac-cyrillic", "FF", {0x20AC}},
      {"windows-1255", "CA", {0x05BA}},
  });
}

TEST(LegacyDecoders, Iso2022JpStates) {
  // Escapes switch the active set: an escape directly after another escape gives U+FFFD, the shift
  // codes 0E and 0F are errors, and an LF inside the two-byte set is an error that is not output.
  expect_decodes({
      {"iso-2022-jp", "1B 28 49 21 5F 1B 28 42 41", {0xFF61, 0xFF9F, 'A'}},  // the katakana set
      {"iso-2022-jp", "61 0E 62 0F", {'a', R, 'b', R}},
      {"iso-2022-jp", "1B 28 42 1B 28 42 61", {R, 'a'}},  // two escapes in a row
      {"iso-2022-jp", "1B 28 42 61", {'a'}},
      {"iso-2022-jp", "1B 28 4A 5C 7E", {0xA5, 0x203E}},
      {"iso-2022-jp", "1B 24 42 46 7C 0A 1B 28 42 0A", {0x65E5, R, '\n'}},
      {"iso-2022-jp", "1B 24 40 21 1B 28 42 61", {R, 'a'}},  // an escape cuts a pair short
      {"iso-2022-jp", "1B 24 42 46 0A 46 7C", {R, 0x65E5}},  // a bad trail byte is not read again
      {"iso-2022-jp", "1B 61 1B 24 41", {R, 'a', R, '$', 'A'}},
      {"iso-2022-jp", "1B 28 49 1B 24 60", {R, 0xFF64, R}},  // read again in the katakana set
      {"iso-2022-jp", "80", {R}},
  });
}

// An input cut off inside a sequence ends in exactly one U+FFFD.
TEST(LegacyDecoders, TruncatedTails) {
  // The one exception to a single U+FFFD is an escape cut off after ESC, whose following byte is
  // read again as ASCII, as "1B 24" shows.
  expect_decodes({
      {"gb18030", "61 81", {'a', R}},
      {"gb18030", "81 30", {R}},
      {"gb18030", "81 30 81", {R}},
      {"gbk", "C4 E3 C4", {0x4F60, R}},
      {"big5", "A4 40 A4", {0x4E00, R}},
      {"euc-jp", "C6 FC C6", {0x65E5, R}},
      {"euc-jp", "8E", {R}},
      {"euc-jp", "8F", {R}},
      {"euc-jp", "8F A1", {R}},
      {"shift_jis", "93 FA 93", {0x65E5, R}},
      {"euc-kr", "C7 D1 C7", {0xD55C, R}},
      {"iso-2022-jp", "1B", {R}},
      {"iso-2022-jp", "1B 24", {R, '$'}},
      {"iso-2022-jp", "1B 28", {R, '('}},
      {"iso-2022-jp", "1B 24 42 46", {R}},
      {"iso-2022-jp", "1B 24 42 46 7C 1B", {0x65E5, R}},
  });
}

}  // namespace
}  // namespace lanvora::util
