#include "util/text_encoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include <iconv.h>

#include "util/ascii.h"
#include "util/utf8.h"

namespace lanvora::util {
namespace {

using E = TextEncoding;

// Every label of the web's encoding table, grouped by the encoding it names.
constexpr std::pair<std::string_view, TextEncoding> kLabels[] = {
    // Utf8
    {"unicode-1-1-utf-8", E::Utf8}, {"unicode11utf8", E::Utf8}, {"unicode20utf8", E::Utf8},
    {"utf-8", E::Utf8}, {"utf8", E::Utf8}, {"x-unicode20utf8", E::Utf8},
    // Ibm866
    {"866", E::Ibm866}, {"cp866", E::Ibm866}, {"csibm866", E::Ibm866}, {"ibm866", E::Ibm866},
    // Iso8859_2
    {"csisolatin2", E::Iso8859_2}, {"iso-8859-2", E::Iso8859_2}, {"iso-ir-101", E::Iso8859_2},
    {"iso8859-2", E::Iso8859_2}, {"iso88592", E::Iso8859_2}, {"iso_8859-2", E::Iso8859_2},
    {"iso_8859-2:1987", E::Iso8859_2}, {"l2", E::Iso8859_2}, {"latin2", E::Iso8859_2},
    // Iso8859_3
    {"csisolatin3", E::Iso8859_3}, {"iso-8859-3", E::Iso8859_3}, {"iso-ir-109", E::Iso8859_3},
    {"iso8859-3", E::Iso8859_3}, {"iso88593", E::Iso8859_3}, {"iso_8859-3", E::Iso8859_3},
    {"iso_8859-3:1988", E::Iso8859_3}, {"l3", E::Iso8859_3}, {"latin3", E::Iso8859_3},
    // Iso8859_4
    {"csisolatin4", E::Iso8859_4}, {"iso-8859-4", E::Iso8859_4}, {"iso-ir-110", E::Iso8859_4},
    {"iso8859-4", E::Iso8859_4}, {"iso88594", E::Iso8859_4}, {"iso_8859-4", E::Iso8859_4},
    {"iso_8859-4:1988", E::Iso8859_4}, {"l4", E::Iso8859_4}, {"latin4", E::Iso8859_4},
    // Iso8859_5
    {"csisolatincyrillic", E::Iso8859_5}, {"cyrillic", E::Iso8859_5}, {"iso-8859-5", E::Iso8859_5},
    {"iso-ir-144", E::Iso8859_5}, {"iso8859-5", E::Iso8859_5}, {"iso88595", E::Iso8859_5},
    {"iso_8859-5", E::Iso8859_5}, {"iso_8859-5:1988", E::Iso8859_5},
    // Iso8859_6
    {"arabic", E::Iso8859_6}, {"asmo-708", E::Iso8859_6}, {"csiso88596e", E::Iso8859_6},
    {"csiso88596i", E::Iso8859_6}, {"csisolatinarabic", E::Iso8859_6}, {"ecma-114", E::Iso8859_6},
    {"iso-8859-6", E::Iso8859_6}, {"iso-8859-6-e", E::Iso8859_6}, {"iso-8859-6-i", E::Iso8859_6},
    {"iso-ir-127", E::Iso8859_6}, {"iso8859-6", E::Iso8859_6}, {"iso88596", E::Iso8859_6},
    {"iso_8859-6", E::Iso8859_6}, {"iso_8859-6:1987", E::Iso8859_6},
    // Iso8859_7
    {"csisolatingreek", E::Iso8859_7}, {"ecma-118", E::Iso8859_7}, {"elot_928", E::Iso8859_7},
    {"greek", E::Iso8859_7}, {"greek8", E::Iso8859_7}, {"iso-8859-7", E::Iso8859_7},
    {"iso-ir-126", E::Iso8859_7}, {"iso8859-7", E::Iso8859_7}, {"iso88597", E::Iso8859_7},
    {"iso_8859-7", E::Iso8859_7}, {"iso_8859-7:1987", E::Iso8859_7}, {"sun_eu_greek", E::Iso8859_7},
    // Iso8859_8
    {"csiso88598e", E::Iso8859_8}, {"csisolatinhebrew", E::Iso8859_8}, {"hebrew", E::Iso8859_8},
    {"iso-8859-8", E::Iso8859_8}, {"iso-8859-8-e", E::Iso8859_8}, {"iso-ir-138", E::Iso8859_8},
    {"iso8859-8", E::Iso8859_8}, {"iso88598", E::Iso8859_8}, {"iso_8859-8", E::Iso8859_8},
    {"iso_8859-8:1988", E::Iso8859_8}, {"visual", E::Iso8859_8},
    // Iso8859_8I
    {"csiso88598i", E::Iso8859_8I}, {"iso-8859-8-i", E::Iso8859_8I}, {"logical", E::Iso8859_8I},
    // Iso8859_10
    {"csisolatin6", E::Iso8859_10}, {"iso-8859-10", E::Iso8859_10}, {"iso-ir-157", E::Iso8859_10},
    {"iso8859-10", E::Iso8859_10}, {"iso885910", E::Iso8859_10}, {"l6", E::Iso8859_10},
    {"latin6", E::Iso8859_10},
    // Iso8859_13
    {"iso-8859-13", E::Iso8859_13}, {"iso8859-13", E::Iso8859_13}, {"iso885913", E::Iso8859_13},
    // Iso8859_14
    {"iso-8859-14", E::Iso8859_14}, {"iso8859-14", E::Iso8859_14}, {"iso885914", E::Iso8859_14},
    // Iso8859_15
    {"csisolatin9", E::Iso8859_15}, {"iso-8859-15", E::Iso8859_15}, {"iso8859-15", E::Iso8859_15},
    {"iso885915", E::Iso8859_15}, {"iso_8859-15", E::Iso8859_15}, {"l9", E::Iso8859_15},
    // Iso8859_16
    {"iso-8859-16", E::Iso8859_16},
    // Koi8R
    {"cskoi8r", E::Koi8R}, {"koi", E::Koi8R}, {"koi8", E::Koi8R}, {"koi8-r", E::Koi8R}, {"koi8_r", E::Koi8R},
    // Koi8U
    {"koi8-ru", E::Koi8U}, {"koi8-u", E::Koi8U},
    // Macintosh
    {"csmacintosh", E::Macintosh}, {"mac", E::Macintosh}, {"macintosh", E::Macintosh},
    {"x-mac-roman", E::Macintosh},
    // Windows874
    {"dos-874", E::Windows874}, {"iso-8859-11", E::Windows874}, {"iso8859-11", E::Windows874},
    {"iso885911", E::Windows874}, {"tis-620", E::Windows874}, {"windows-874", E::Windows874},
    // Windows1250
    {"cp1250", E::Windows1250}, {"windows-1250", E::Windows1250}, {"x-cp1250", E::Windows1250},
    // Windows1251
    {"cp1251", E::Windows1251}, {"windows-1251", E::Windows1251}, {"x-cp1251", E::Windows1251},
    // Windows1252
    {"ansi_x3.4-1968", E::Windows1252}, {"ascii", E::Windows1252}, {"cp1252", E::Windows1252},
    {"cp819", E::Windows1252}, {"csisolatin1", E::Windows1252}, {"ibm819", E::Windows1252},
    {"iso-8859-1", E::Windows1252}, {"iso-ir-100", E::Windows1252}, {"iso8859-1", E::Windows1252},
    {"iso88591", E::Windows1252}, {"iso_8859-1", E::Windows1252}, {"iso_8859-1:1987", E::Windows1252},
    {"l1", E::Windows1252}, {"latin1", E::Windows1252}, {"us-ascii", E::Windows1252},
    {"windows-1252", E::Windows1252}, {"x-cp1252", E::Windows1252},
    // Windows1253
    {"cp1253", E::Windows1253}, {"windows-1253", E::Windows1253}, {"x-cp1253", E::Windows1253},
    // Windows1254
    {"cp1254", E::Windows1254}, {"csisolatin5", E::Windows1254}, {"iso-8859-9", E::Windows1254},
    {"iso-ir-148", E::Windows1254}, {"iso8859-9", E::Windows1254}, {"iso88599", E::Windows1254},
    {"iso_8859-9", E::Windows1254}, {"iso_8859-9:1989", E::Windows1254}, {"l5", E::Windows1254},
    {"latin5", E::Windows1254}, {"windows-1254", E::Windows1254}, {"x-cp1254", E::Windows1254},
    // Windows1255
    {"cp1255", E::Windows1255}, {"windows-1255", E::Windows1255}, {"x-cp1255", E::Windows1255},
    // Windows1256
    {"cp1256", E::Windows1256}, {"windows-1256", E::Windows1256}, {"x-cp1256", E::Windows1256},
    // Windows1257
    {"cp1257", E::Windows1257}, {"windows-1257", E::Windows1257}, {"x-cp1257", E::Windows1257},
    // Windows1258
    {"cp1258", E::Windows1258}, {"windows-1258", E::Windows1258}, {"x-cp1258", E::Windows1258},
    // XMacCyrillic
    {"x-mac-cyrillic", E::XMacCyrillic}, {"x-mac-ukrainian", E::XMacCyrillic},
    // Gbk
    {"chinese", E::Gbk}, {"csgb2312", E::Gbk}, {"csiso58gb231280", E::Gbk}, {"gb2312", E::Gbk},
    {"gb_2312", E::Gbk}, {"gb_2312-80", E::Gbk}, {"gbk", E::Gbk}, {"iso-ir-58", E::Gbk}, {"x-gbk", E::Gbk},
    // Gb18030
    {"gb18030", E::Gb18030},
    // Big5
    {"big5", E::Big5}, {"big5-hkscs", E::Big5}, {"cn-big5", E::Big5}, {"csbig5", E::Big5},
    {"x-x-big5", E::Big5},
    // EucJp
    {"cseucpkdfmtjapanese", E::EucJp}, {"euc-jp", E::EucJp}, {"x-euc-jp", E::EucJp},
    // Iso2022Jp
    {"csiso2022jp", E::Iso2022Jp}, {"iso-2022-jp", E::Iso2022Jp},
    // ShiftJis
    {"csshiftjis", E::ShiftJis}, {"ms932", E::ShiftJis}, {"ms_kanji", E::ShiftJis},
    {"shift-jis", E::ShiftJis}, {"shift_jis", E::ShiftJis}, {"sjis", E::ShiftJis},
    {"windows-31j", E::ShiftJis}, {"x-sjis", E::ShiftJis},
    // EucKr
    {"cseuckr", E::EucKr}, {"csksc56011987", E::EucKr}, {"euc-kr", E::EucKr}, {"iso-ir-149", E::EucKr},
    {"korean", E::EucKr}, {"ks_c_5601-1987", E::EucKr}, {"ks_c_5601-1989", E::EucKr}, {"ksc5601", E::EucKr},
    {"ksc_5601", E::EucKr}, {"windows-949", E::EucKr},
    // Replacement
    {"csiso2022kr", E::Replacement}, {"hz-gb-2312", E::Replacement}, {"iso-2022-cn", E::Replacement},
    {"iso-2022-cn-ext", E::Replacement}, {"iso-2022-kr", E::Replacement}, {"replacement", E::Replacement},
    // Utf16Be
    {"unicodefffe", E::Utf16Be}, {"utf-16be", E::Utf16Be},
    // Utf16Le
    {"csunicode", E::Utf16Le}, {"iso-10646-ucs-2", E::Utf16Le}, {"ucs-2", E::Utf16Le},
    {"unicode", E::Utf16Le}, {"unicodefeff", E::Utf16Le}, {"utf-16", E::Utf16Le}, {"utf-16le", E::Utf16Le},
    // XUserDefined
    {"x-user-defined", E::XUserDefined},
};

enum class Kind { Utf8, Utf16Be, Utf16Le, SingleByte, MultiByte, Replacement };

struct Decoder {
  Kind kind;
  const char* iconv_name;  // the system's name for the legacy encodings
};

Decoder decoder_of(TextEncoding e) {
  switch (e) {
    case E::Utf8: return {Kind::Utf8, nullptr};
    case E::Utf16Be: return {Kind::Utf16Be, nullptr};
    case E::Utf16Le: return {Kind::Utf16Le, nullptr};
    case E::Replacement: return {Kind::Replacement, nullptr};
    case E::XUserDefined: return {Kind::SingleByte, nullptr};
    case E::Ibm866: return {Kind::SingleByte, "IBM866"};
    case E::Iso8859_2: return {Kind::SingleByte, "ISO-8859-2"};
    case E::Iso8859_3: return {Kind::SingleByte, "ISO-8859-3"};
    case E::Iso8859_4: return {Kind::SingleByte, "ISO-8859-4"};
    case E::Iso8859_5: return {Kind::SingleByte, "ISO-8859-5"};
    case E::Iso8859_6: return {Kind::SingleByte, "ISO-8859-6"};
    case E::Iso8859_7: return {Kind::SingleByte, "ISO-8859-7"};
    case E::Iso8859_8:  // the logical form decodes alike
    case E::Iso8859_8I: return {Kind::SingleByte, "ISO-8859-8"};
    case E::Iso8859_10: return {Kind::SingleByte, "ISO-8859-10"};
    case E::Iso8859_13: return {Kind::SingleByte, "ISO-8859-13"};
    case E::Iso8859_14: return {Kind::SingleByte, "ISO-8859-14"};
    case E::Iso8859_15: return {Kind::SingleByte, "ISO-8859-15"};
    case E::Iso8859_16: return {Kind::SingleByte, "ISO-8859-16"};
    case E::Koi8R: return {Kind::SingleByte, "KOI8-R"};
    case E::Koi8U: return {Kind::SingleByte, "KOI8-U"};
    case E::Macintosh: return {Kind::SingleByte, "MACINTOSH"};
    case E::Windows874: return {Kind::SingleByte, "CP874"};
    case E::Windows1250: return {Kind::SingleByte, "CP1250"};
    case E::Windows1251: return {Kind::SingleByte, "CP1251"};
    case E::Windows1252: return {Kind::SingleByte, "CP1252"};
    case E::Windows1253: return {Kind::SingleByte, "CP1253"};
    case E::Windows1254: return {Kind::SingleByte, "CP1254"};
    case E::Windows1255: return {Kind::SingleByte, "CP1255"};
    case E::Windows1256: return {Kind::SingleByte, "CP1256"};
    case E::Windows1257: return {Kind::SingleByte, "CP1257"};
    case E::Windows1258: return {Kind::SingleByte, "CP1258"};
    case E::XMacCyrillic: return {Kind::SingleByte, "MAC-CYRILLIC"};
    // The web's GBK is decoded as gb18030, its Big5 holds the Hong Kong additions, its Shift_JIS
    // and EUC-KR are Windows' code pages 932 and 949.
    case E::Gbk:
    case E::Gb18030: return {Kind::MultiByte, "GB18030"};
    case E::Big5: return {Kind::MultiByte, "BIG5-HKSCS"};
    case E::EucJp: return {Kind::MultiByte, "EUC-JP"};
    case E::Iso2022Jp: return {Kind::MultiByte, "ISO-2022-JP"};
    case E::ShiftJis: return {Kind::MultiByte, "CP932"};
    case E::EucKr: return {Kind::MultiByte, "CP949"};
  }
  return {Kind::Utf8, nullptr};
}

bool is_windows_code_page(TextEncoding e) {
  return e == E::Windows874 || (e >= E::Windows1250 && e <= E::Windows1258);
}

// The code points of the bytes 0x80..0xFF; 0 where a byte stands for nothing.
using HighHalf = std::array<char32_t, 128>;

HighHalf build_high_half(TextEncoding e) {
  HighHalf high{};
  if (e == E::XUserDefined) {
    for (std::size_t i = 0; i < high.size(); ++i) high[i] = static_cast<char32_t>(0xF780 + i);
    return high;
  }
  iconv_t cd = ::iconv_open("UTF-32LE", decoder_of(e).iconv_name);
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    for (std::size_t i = 0; i < high.size(); ++i) {
      char byte = static_cast<char>(0x80 + i);
      unsigned char out[4];
      char* in = &byte;
      char* o = reinterpret_cast<char*>(out);
      std::size_t in_left = 1, out_left = sizeof out;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // The system's windows-1255 and -1258 hold a letter back for a combining mark that may
      // follow; the flush hands it out. The web decodes byte by byte, without composing.
      if (::iconv(cd, &in, &in_left, &o, &out_left) != static_cast<std::size_t>(-1) &&
          ::iconv(cd, nullptr, nullptr, &o, &out_left) != static_cast<std::size_t>(-1) && out_left == 0)
        high[i] = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    }
    ::iconv_close(cd);
  }
  // Where the web's tables differ from the system's: the Windows code pages give their unused
  // bytes 0x80..0x9F the C1 control of the same value, and KOI8-U holds the two Belarusian letters.
  if (is_windows_code_page(e))
    for (std::size_t i = 0; i < 0x20; ++i)
      if (high[i] == 0) high[i] = static_cast<char32_t>(0x80 + i);
  if (e == E::Koi8U) {
    high[0xAE - 0x80] = 0x045E;
    high[0xBE - 0x80] = 0x040E;
  }
  return high;
}

const HighHalf& high_half(TextEncoding e) {
  static std::mutex mutex;
  static std::map<TextEncoding, HighHalf> tables;
  std::lock_guard lock(mutex);
  auto it = tables.find(e);
  if (it == tables.end()) it = tables.emplace(e, build_high_half(e)).first;
  return it->second;
}

void decode_single_byte(std::string_view in, TextEncoding e, std::string& out) {
  const HighHalf& high = high_half(e);
  for (char ch : in) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      const char32_t cp = high[b - 0x80];
      append_utf8(out, cp ? cp : kReplacementCharacter);
    }
  }
}

void decode_multi_byte(std::string_view bytes, TextEncoding e, std::string& out) {
  iconv_t cd = ::iconv_open("UTF-8", decoder_of(e).iconv_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (!bytes.empty()) append_utf8(out, kReplacementCharacter);
    return;
  }
  char buf[4096];
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  auto drain = [&](char*& o) { out.append(buf, static_cast<std::size_t>(o - buf)); o = buf; };
  while (in_left > 0) {
    char* o = buf;
    std::size_t o_left = sizeof buf;
    const std::size_t r = ::iconv(cd, &in, &in_left, &o, &o_left);
    drain(o);
    if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    if (errno == EINVAL) {  // cut off at the end
      append_utf8(out, kReplacementCharacter);
      break;
    }
    // An invalid sequence: one replacement character, then go on after its first byte, so an
    // ASCII byte that followed a bad lead byte is read as itself. gb18030's 0x80 is the euro sign.
    const bool euro = static_cast<unsigned char>(*in) == 0x80 && (e == E::Gbk || e == E::Gb18030);
    append_utf8(out, euro ? 0x20AC : kReplacementCharacter);
    ++in;
    --in_left;
  }
  // What a stateful encoding still owes at the end.
  char* o = buf;
  std::size_t o_left = sizeof buf;
  ::iconv(cd, nullptr, nullptr, &o, &o_left);
  drain(o);
  ::iconv_close(cd);
}

constexpr std::string_view kHttpWhitespace = " \t\n\r";

bool is_http_whitespace(char c) { return kHttpWhitespace.find(c) != std::string_view::npos; }

bool is_token_char(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void decode_utf16(std::string_view in, bool big_endian, std::string& out) {
  std::optional<char16_t> lead;
  std::size_t i = 0;
  for (; i + 1 < in.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(in[i]), b1 = static_cast<unsigned char>(in[i + 1]);
    const char16_t unit = big_endian ? static_cast<char16_t>((b0 << 8) | b1) : static_cast<char16_t>((b1 << 8) | b0);
    if (lead) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(*lead) - 0xD800) << 10) + (unit - 0xDC00));
        lead.reset();
        continue;
      }
      append_utf8(out, kReplacementCharacter);
      lead.reset();
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      lead = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_utf8(out, kReplacementCharacter);
    } else {
      append_utf8(out, unit);
    }
  }
  // A lone lead surrogate or an odd byte at the end.
  if (lead || i < in.size()) append_utf8(out, kReplacementCharacter);
}

}  // namespace

std::optional<TextEncoding> encoding_for_label(std::string_view label) {
  const std::string lower = ascii_lower(trim(label));
  for (const auto& [name, encoding] : kLabels)
    if (name == lower) return encoding;
  return std::nullopt;
}

std::optional<std::string> charset_of_content_type(std::string_view value) {
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (!(b == '\t' || (b >= 0x20 && b <= 0x7E))) return std::nullopt;
  }
  std::string_view s = trim(value, kHttpWhitespace);
  std::size_t pos = 0;
  auto token = [&] {
    const std::size_t start = pos;
    while (pos < s.size() && is_token_char(s[pos])) ++pos;
    return s.substr(start, pos - start);
  };
  auto skip_ows = [&] {
    while (pos < s.size() && is_http_whitespace(s[pos])) ++pos;
  };
  // type "/" subtype
  if (token().empty() || pos >= s.size() || s[pos++] != '/' || token().empty()) return std::nullopt;
  std::optional<std::string> charset;
  for (;;) {
    skip_ows();
    if (pos == s.size()) return charset;
    if (s[pos++] != ';') return std::nullopt;
    skip_ows();
    if (pos == s.size() || s[pos] == ';') continue;  // an empty parameter is let pass
    std::string name(token());
    if (name.empty() || pos == s.size() || s[pos++] != '=') return std::nullopt;
    std::string param;
    if (pos < s.size() && s[pos] == '"') {
      for (++pos;; ++pos) {
        if (pos == s.size()) return std::nullopt;  // unterminated
        if (s[pos] == '"') break;
        if (s[pos] == '\\' && ++pos == s.size()) return std::nullopt;
        param += s[pos];
      }
      ++pos;
    } else {
      param = token();
      if (param.empty()) return std::nullopt;
    }
    if (ascii_lower(name) == "charset" && !charset) charset = std::move(param);
  }
}

TextEncoding body_encoding(const std::optional<std::string>& content_type) {
  if (!content_type) return TextEncoding::Utf8;
  auto label = charset_of_content_type(*content_type);
  if (!label) return TextEncoding::Utf8;
  return encoding_for_label(*label).value_or(TextEncoding::Utf8);
}

std::string decode_text(std::string_view bytes, TextEncoding encoding) {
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
  out.reserve(bytes.size());
  switch (decoder_of(encoding).kind) {
    case Kind::Utf8: out = from_utf8_lossy(bytes); break;
    case Kind::Utf16Le: decode_utf16(bytes, false, out); break;
    case Kind::Utf16Be: decode_utf16(bytes, true, out); break;
    case Kind::SingleByte: decode_single_byte(bytes, encoding, out); break;
    case Kind::MultiByte: decode_multi_byte(bytes, encoding, out); break;
    case Kind::Replacement:
      if (!bytes.empty()) append_utf8(out, kReplacementCharacter);
      break;
  }
  return out;
}

}  // namespace lanvora::util
