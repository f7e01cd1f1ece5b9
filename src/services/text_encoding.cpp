/*
 * Turns response bodies into UTF-8 text. body_encoding chooses the encoding:
 * charset_of_content_type pulls the charset parameter out of a Content-Type value,
 * encoding_for_label maps that label through kLabels, and a missing or unknown label falls back to
 * UTF-8. decode_text then lets a leading byte-order mark override the choice and hands the rest to
 * the lossy UTF-8 reader or to the local UTF-16 and windows-1252 decoders, which append into one
 * output string.
 */
#include "services/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "platform/utf8.h"

namespace lanvora::services {
namespace {

// Compared exactly with the trimmed, lower-cased label, first match wins; the Latin-1 and ASCII
// names decode as windows-1252.
constexpr std::pair<std::string_view, TextEncoding> kLabels[] = {
    {"unicode-1-1-utf-8", TextEncoding::Utf8}, {"unicode11utf8", TextEncoding::Utf8},
    {"unicode20utf8", TextEncoding::Utf8},     {"utf-8", TextEncoding::Utf8},
    {"utf8", TextEncoding::Utf8},              {"x-unicode20utf8", TextEncoding::Utf8},
    {"unicodefffe", TextEncoding::Utf16Be},    {"utf-16be", TextEncoding::Utf16Be},
    {"csunicode", TextEncoding::Utf16Le},      {"iso-10646-ucs-2", TextEncoding::Utf16Le},
    {"ucs-2", TextEncoding::Utf16Le},          {"unicode", TextEncoding::Utf16Le},
    {"unicodefeff", TextEncoding::Utf16Le},    {"utf-16", TextEncoding::Utf16Le},
    {"utf-16le", TextEncoding::Utf16Le},       {"ansi_x3.4-1968", TextEncoding::Windows1252},
    {"ascii", TextEncoding::Windows1252},      {"cp1252", TextEncoding::Windows1252},
    {"cp819", TextEncoding::Windows1252},      {"csisolatin1", TextEncoding::Windows1252},
    {"ibm819", TextEncoding::Windows1252},     {"iso-8859-1", TextEncoding::Windows1252},
    {"iso-ir-100", TextEncoding::Windows1252}, {"iso8859-1", TextEncoding::Windows1252},
    {"iso88591", TextEncoding::Windows1252},   {"iso_8859-1", TextEncoding::Windows1252},
    {"iso_8859-1:1987", TextEncoding::Windows1252}, {"l1", TextEncoding::Windows1252},
    {"latin1", TextEncoding::Windows1252},     {"us-ascii", TextEncoding::Windows1252},
    {"windows-1252", TextEncoding::Windows1252}, {"x-cp1252", TextEncoding::Windows1252},
};

// windows-1252 bytes 0x80..0x9F; the five unassigned ones map to the C1 controls.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Lowers only A..Z, so other bytes, non-ASCII ones included, pass unchanged and the locale never
// affects label matching.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_http_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_token_char(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Empty text is no token, so "/html" and "text/" fail the media-type check.
bool all_token(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_token_char); }

// The caller picks the white space: HTTP's four characters for Content-Type values, the Encoding
// Standard's five (form feed added) for labels.
std::string_view trim(std::string_view s, bool (*ws)(char)) {
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// Takes two bytes per unit in the chosen order and joins a lead surrogate (D800..DBFF) with the
// trail (DC00..DFFF) after it; D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
void decode_utf16(std::string_view in, bool big_endian, std::string& out) {
  std::optional<char16_t> lead;
  std::size_t i = 0;
  for (; i + 1 < in.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(in[i]), b1 = static_cast<unsigned char>(in[i + 1]);
    const char16_t unit = big_endian ? static_cast<char16_t>((b0 << 8) | b1) : static_cast<char16_t>((b1 << 8) | b0);
    if (lead) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        platform::append_utf8(out, 0x10000 + ((static_cast<char32_t>(*lead) - 0xD800) << 10) + (unit - 0xDC00));
        lead.reset();
        continue;
      }
      // A lead not followed by a trail becomes U+FFFD, and the current unit is then decoded on its
      // own below, so it is not lost.
      platform::append_utf8(out, platform::kReplacementCharacter);
      lead.reset();
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      lead = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      // A trail with no lead before it.
      platform::append_utf8(out, platform::kReplacementCharacter);
    } else {
      platform::append_utf8(out, unit);
    }
  }
  // A lone lead surrogate or an odd byte at the end.
  if (lead || i < in.size()) platform::append_utf8(out, platform::kReplacementCharacter);
}

// Bytes below 0x80 are copied as they are, 0x80..0x9F go through the table, and 0xA0..0xFF equal
// their code points, so 0xE9 becomes U+00E9, two UTF-8 bytes.
void decode_windows1252(std::string_view in, std::string& out) {
  for (char ch : in) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else if (b < 0xA0) {
      platform::append_utf8(out, kWindows1252High[b - 0x80]);
    } else {
      platform::append_utf8(out, b);
    }
  }
}

}  // namespace

std::optional<TextEncoding> encoding_for_label(std::string_view label) {
  // ASCII white space of the Encoding Standard: tab, line feed, form feed, carriage return, space.
  label = trim(label, [](char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; });
  // Copied so it can be lowered; every table entry is already lower case.
  std::string lower(label);
  std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
  for (const auto& [name, encoding] : kLabels)
    if (name == lower) return encoding;
  return std::nullopt;
}

std::optional<std::string> charset_of_content_type(std::string_view value) {
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    // Any control byte other than tab, or any byte 0x7F and up, rejects the whole value before
    // parsing.
    if (!(b == '\t' || (b >= 0x20 && b <= 0x7E))) return std::nullopt;
  }
  // The media-type grammar: type "/" subtype *( ";" name "=" value ); the first charset wins.
  std::string_view s = trim(value, is_http_whitespace);
  const auto slash = s.find('/');
  // The type must be a non-empty token: "te xt/html" fails on its space.
  if (slash == std::string_view::npos || !all_token(s.substr(0, slash))) return std::nullopt;
  s.remove_prefix(slash + 1);
  const auto semi = s.find(';');
  std::string_view subtype = s.substr(0, semi);
  while (!subtype.empty() && is_http_whitespace(subtype.back())) subtype.remove_suffix(1);
  if (!all_token(subtype)) return std::nullopt;
  // A valid media type with no parameters has no charset.
  if (semi == std::string_view::npos) return std::nullopt;
  std::size_t pos = semi;
  while (pos < s.size()) {
    ++pos;  // past ';'
    while (pos < s.size() && is_http_whitespace(s[pos])) ++pos;
    std::size_t name_end = pos;
    while (name_end < s.size() && s[name_end] != ';' && s[name_end] != '=') ++name_end;
    std::string name(s.substr(pos, name_end - pos));
    std::transform(name.begin(), name.end(), name.begin(), ascii_lower);
    pos = name_end;
    // A name with no '=' at the very end stops the search; one followed by ';' is skipped.
    if (pos >= s.size()) break;
    if (s[pos] == ';') continue;
    ++pos;  // past '='
    std::string param;
    // Quoted value: a backslash keeps the next character, and text after the closing quote up to
    // ';' is dropped, so charset="utf\-8"x gives utf-8.
    if (pos < s.size() && s[pos] == '"') {
      ++pos;
      while (pos < s.size() && s[pos] != '"') {
        if (s[pos] == '\\' && pos + 1 < s.size()) ++pos;
        param += s[pos++];
      }
      while (pos < s.size() && s[pos] != ';') ++pos;
    } else {
      std::size_t end = s.find(';', pos);
      if (end == std::string_view::npos) end = s.size();
      param = std::string(trim(s.substr(pos, end - pos), is_http_whitespace));
      pos = end;
      // An empty unquoted value is skipped, so "charset=;charset=latin1" yields latin1; an empty
      // quoted value is returned and later maps to no encoding.
      if (param.empty()) continue;
    }
    if (name == "charset") return param;
  }
  return std::nullopt;
}

TextEncoding body_encoding(const std::optional<std::string>& content_type) {
  if (!content_type) return TextEncoding::Utf8;
  auto label = charset_of_content_type(*content_type);
  if (!label) return TextEncoding::Utf8;
  return encoding_for_label(*label).value_or(TextEncoding::Utf8);
}

std::string decode_text(std::string_view bytes, TextEncoding encoding) {
  // A mark wins over the Content-Type choice: a body labelled windows-1252 that starts FF FE
  // decodes as UTF-16LE without those two bytes.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding = TextEncoding::Utf8;
    bytes.remove_prefix(3);
  } else if (bytes.substr(0, 2) == "\xFE\xFF") {
    encoding = TextEncoding::Utf16Be;
    bytes.remove_prefix(2);
  } else if (bytes.substr(0, 2) == "\xFF\xFE") {
    encoding = TextEncoding::Utf16Le;
    bytes.remove_prefix(2);
  }
  std::string out;
  // Only a hint for the UTF-16 and windows-1252 paths; the UTF-8 path assigns a new string.
  out.reserve(bytes.size());
  switch (encoding) {
    case TextEncoding::Utf8: out = platform::from_utf8_lossy(bytes); break;
    case TextEncoding::Utf16Le: decode_utf16(bytes, false, out); break;
    case TextEncoding::Utf16Be: decode_utf16(bytes, true, out); break;
    case TextEncoding::Windows1252: decode_windows1252(bytes, out); break;
  }
  return out;
}

}  // namespace lanvora::services
