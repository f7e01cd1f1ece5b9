#include "util/utf8.h"

namespace lanvora::util {

std::optional<char32_t> decode_utf8_char(std::string_view s, std::size_t& i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  std::size_t len;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    ++i;
    return std::nullopt;
  }
  std::size_t k = 1;
  for (; k < len; ++k) {
    if (i + k >= s.size()) break;
    const unsigned char n = b(i + k);
    if (k == 1 ? (n < lo || n > hi) : (n & 0xC0) != 0x80) break;
    cp = (cp << 6) | (n & 0x3F);
  }
  i += k;  // the byte that broke the sequence starts the next one
  if (k < len) return std::nullopt;
  return cp;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;  // the common case, kept cheap for the core's output lines
      continue;
    }
    if (!decode_utf8_char(bytes, i)) return false;
  }
  return true;
}

std::string from_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t start = i;
    if (decode_utf8_char(bytes, i)) out.append(bytes.substr(start, i - start));
    else append_utf8(out, kReplacementCharacter);
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  char buf[4];
  out.append(buf, write_utf8(buf, cp));
}

}  // namespace lanvora::util
