#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lanvora::util {

// UTF-8 as every layer reads and writes it: strict (no overlong forms, no surrogates, nothing
// above U+10FFFF), and where bytes must become text anyway, each maximal ill-formed subpart
// (the longest prefix that could still have begun a valid character, at least one byte) is
// replaced by one U+FFFD, as the Unicode and WHATWG decoders do.

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the character at `i` and moves past it; for an invalid sequence answers nothing and
// moves past its maximal subpart. `i` must be below `bytes.size()`.
std::optional<char32_t> decode_utf8_char(std::string_view bytes, std::size_t& i);

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed subpart replaced by one U+FFFD.
std::string from_utf8_lossy(std::string_view bytes);

// Writes the UTF-8 form of a Unicode scalar value (one to four bytes) at `out`, which must have
// room for it, and answers the end of what it wrote.
inline char* write_utf8(char* out, char32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    out += 2;
  } else if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    out += 3;
  } else {
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    out += 4;
  }
  return out;
}

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t cp);

}  // namespace lanvora::util
