#include "core/text.h"

#include <clocale>
#include <optional>
#include <wctype.h>

namespace lanvora::core {
namespace {

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the character at `i` and moves past it. For an invalid sequence answers nothing and
// moves past its longest prefix that could still have begun a valid character (at least a byte).
std::optional<char32_t> decode(std::string_view s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t len;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return std::nullopt;
  }
  size_t k = 1;
  for (; k < len; ++k) {
    if (i + k >= s.size()) break;
    unsigned char n = b(i + k);
    if (k == 1 ? (n < lo || n > hi) : !is_continuation(n)) break;
    cp = (cp << 6) | (n & 0x3F);
  }
  i += k;
  if (k < len) return std::nullopt;
  return cp;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// glibc's built-in C.UTF-8 carries the full Unicode case tables, whatever the process locale.
locale_t unicode_locale() {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;  // the common case, kept cheap for the core's output lines
      continue;
    }
    if (!decode(bytes, i)) return false;
  }
  return true;
}

std::string from_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t start = i;
    if (decode(bytes, i)) out.append(bytes.substr(start, i - start));
    else encode(kReplacement, out);
  }
  return out;
}

std::string trim_white_space(std::string_view text) {
  size_t begin = text.size(), end = 0;  // bounds of the characters that are not white space
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    auto c = decode(text, i);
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
    auto c = decode(text, i);
    if (!c) {
      encode(kReplacement, out);
      continue;
    }
    char32_t lower = *c;
    if (lower < 0x80) {
      if (lower >= 'A' && lower <= 'Z') lower += 'a' - 'A';
    } else if (loc) {
      lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(lower), loc));
    }
    encode(lower, out);
  }
  return out;
}

}  // namespace lanvora::core
