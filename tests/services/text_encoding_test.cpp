/*
 * Runs the two steps that turn a response body into UTF-8 text: `body_encoding` picks an encoding
 * from an optional Content-Type, and `decode_text` converts the bytes. The table covers charset
 * parameters, label aliases, byte-order marks overriding the header, and invalid sequences
 * becoming replacement characters. A second test calls `encoding_for_label` and
 * `charset_of_content_type` on their own.
 */
#include <gtest/gtest.h>

#include "loopback_server.h"
#include "services/text_encoding.h"

namespace lanvora::services {
namespace {

// `content_type` is `std::nullopt` when the response has no such header.
struct DecodeCase {
  const char* what;
  std::optional<std::string> content_type;
  std::string body;
  std::string text;  // UTF-8
};

class BodyDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BodyDecoding, FollowsCharsetAndByteOrderMark) {
  const auto& c = GetParam();
  EXPECT_EQ(decode_text(c.body, body_encoding(c.content_type)), c.text) << c.what;
}

// The 0x80 byte is where windows-1252 and ISO-8859-1 differ, so getting € back shows the
// ISO-8859-1 label is read as windows-1252.
const std::string kLatin = "caf\xE9 \x80";                     // windows-1252 bytes
const std::string kLatinAsUtf8 = "caf\xC3\xA9 \xE2\x82\xAC";  // café €

// "us-ascii" also maps to windows-1252, so non-ASCII bytes still decode. A header that is not a
// media type, or that has non-ASCII in it, is ignored and UTF-8 is used. A BOM is dropped and
// overrides the charset. In UTF-16, a lone surrogate and an odd last byte each become one
// replacement character.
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
        DecodeCase{"empty body", "text/plain; charset=utf-16le", "", ""}),
    [](const auto& info) { return testing::case_name(info.param.what); });

// Labels are trimmed and compared without case, but an inner space makes a label unknown. An empty
// charset value is passed over for the next one. A space in the type, or a missing type, means no
// charset at all.
TEST(EncodingLabels, AliasesCaseAndWhitespace) {
  EXPECT_EQ(encoding_for_label(" \tUTF8\n"), TextEncoding::Utf8);
  EXPECT_EQ(encoding_for_label("unicode-1-1-utf-8"), TextEncoding::Utf8);
  EXPECT_EQ(encoding_for_label("ucs-2"), TextEncoding::Utf16Le);
  EXPECT_EQ(encoding_for_label("UnicodeFFFE"), TextEncoding::Utf16Be);
  EXPECT_EQ(encoding_for_label("ascii"), TextEncoding::Windows1252);
  EXPECT_EQ(encoding_for_label("utf 8"), std::nullopt);
  EXPECT_EQ(charset_of_content_type("text/html;charset=;charset=latin1"), "latin1");
  EXPECT_EQ(charset_of_content_type("text /html; charset=latin1"), std::nullopt);
  EXPECT_EQ(charset_of_content_type("/html; charset=latin1"), std::nullopt);
}

}  // namespace
}  // namespace lanvora::services
