/*
 * Implements trimming and lower-casing of UTF-8 text, decoding one character at a time through
 * util/utf8.h.
 */
#include "core_control/text.h"

#include <clocale>
#include <wctype.h>

#include "util/utf8.h"

namespace lanvora::core_control {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// glibc's built-in C.UTF-8 carries the full Unicode case tables, whatever the process locale.
locale_t unicode_locale() {
  // Created once and shared by every call; if newlocale fails it is null, and to_lower then maps
  // only ASCII.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

std::string trim_white_space(std::string_view text) {
  // An invalid sequence counts as content and is kept. For example, "  ab " gives begin 2 and end
  // 4, so the result is "ab"; an all-white text leaves begin at size and returns "".
  size_t begin = text.size(), end = 0;  // bounds of the characters that are not white space
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    auto c = util::decode_utf8_char(text, i);
    if (c && is_white_space(*c)) continue;
    if (begin == text.size()) begin = start;
    end = i;
  }
  if (begin >= end) return "";
  return std::string(text.substr(begin, end - begin));
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  locale_t loc = unicode_locale();
  for (size_t i = 0; i < text.size();) {
    auto c = util::decode_utf8_char(text, i);
    if (!c) {
      util::append_utf8(out, util::kReplacementCharacter);
      continue;
    }
    char32_t lower = *c;
    // ASCII is lowered directly without the locale, so it is mapped even when C.UTF-8 is
    // unavailable.
    if (lower < 0x80) {
      if (lower >= 'A' && lower <= 'Z') lower += 'a' - 'A';
    } else if (loc) {
      lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(lower), loc));
    }
    util::append_utf8(out, lower);
  }
  return out;
}

}  // namespace lanvora::core_control
