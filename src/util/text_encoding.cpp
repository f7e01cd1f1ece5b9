/*
 * Decodes text bodies to UTF-8 by the web's rules. body_encoding reads the charset parameter of a
 * Content-Type value and maps its label through the label table, falling back to UTF-8 when any
 * step fails. decode_text then lets a byte order mark override that choice. It sends the bytes to
 * the UTF-8, UTF-16 or replacement handling here, or to a legacy decoder run into a string sized
 * kMaxUtf8PerByte times the input.
 */
#include "util/text_encoding.h"

#include <utility>

#include "util/ascii.h"
#include "util/legacy_decoders.h"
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

namespace ix = encoding_index;

// The index of a single-byte encoding; null for the others.
const ix::PointerIndex* single_byte_index(TextEncoding e) {
  switch (e) {
    case E::Ibm866: return &ix::ibm866;
    case E::Iso8859_2: return &ix::iso_8859_2;
    case E::Iso8859_3: return &ix::iso_8859_3;
    case E::Iso8859_4: return &ix::iso_8859_4;
    case E::Iso8859_5: return &ix::iso_8859_5;
    case E::Iso8859_6: return &ix::iso_8859_6;
    case E::Iso8859_7: return &ix::iso_8859_7;
    case E::Iso8859_8:  // the logical form decodes alike
    case E::Iso8859_8I: return &ix::iso_8859_8;
    case E::Iso8859_10: return &ix::iso_8859_10;
    case E::Iso8859_13: return &ix::iso_8859_13;
    case E::Iso8859_14: return &ix::iso_8859_14;
    case E::Iso8859_15: return &ix::iso_8859_15;
    case E::Iso8859_16: return &ix::iso_8859_16;
    case E::Koi8R: return &ix::koi8_r;
    case E::Koi8U: return &ix::koi8_u;
    case E::Macintosh: return &ix::macintosh;
    case E::Windows874: return &ix::windows_874;
    case E::Windows1250: return &ix::windows_1250;
    case E::Windows1251: return &ix::windows_1251;
    case E::Windows1252: return &ix::windows_1252;
    case E::Windows1253: return &ix::windows_1253;
    case E::Windows1254: return &ix::windows_1254;
    case E::Windows1255: return &ix::windows_1255;
    case E::Windows1256: return &ix::windows_1256;
    case E::Windows1257: return &ix::windows_1257;
    case E::Windows1258: return &ix::windows_1258;
    case E::XMacCyrillic: return &ix::x_mac_cyrillic;
    default: return nullptr;
  }
}

// Runs a legacy decoder into a string sized for the most it can give.
template <typename Decode>
std::string decode_legacy(std::string_view bytes, Decode decode) {
  // Sized for the worst case so the decoders write without bounds tests, then cut to what was
  // written; 4 input bytes reserve 12.
  std::string out(bytes.size() * kMaxUtf8PerByte, '\0');
  out.resize(static_cast<std::size_t>(decode(bytes, out.data()) - out.data()));
  return out;
}

// The multi-byte decoders are picked by name, and every other encoding goes through its
// single-byte index.
std::string decode_legacy(std::string_view bytes, TextEncoding e) {
  switch (e) {
    case E::XUserDefined: return decode_legacy(bytes, decode_x_user_defined);
    case E::Gbk:  // GBK's decoder is gb18030's
    case E::Gb18030: return decode_legacy(bytes, decode_gb18030);
    case E::Big5: return decode_legacy(bytes, decode_big5);
    case E::EucJp: return decode_legacy(bytes, decode_euc_jp);
    case E::Iso2022Jp: return decode_legacy(bytes, decode_iso_2022_jp);
    case E::ShiftJis: return decode_legacy(bytes, decode_shift_jis);
    case E::EucKr: return decode_legacy(bytes, decode_euc_kr);
    default: break;
  }
  // Past the switch, e must be one of single_byte_index's encodings.
  const ix::PointerIndex& index = *single_byte_index(e);
  return decode_legacy(bytes, [&index](std::string_view in, char* out) { return decode_single_byte(in, index, out); });
}

// HTTP's whitespace is the ASCII set without form feed.
constexpr std::string_view kHttpWhitespace = " \t\n\r";

bool is_http_whitespace(char c) { return kHttpWhitespace.find(c) != std::string_view::npos; }

// Letters, digits and the listed punctuation make up a token; any other character ends one.
bool is_token_char(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Reads two-byte units in the given order and pairs a lead surrogate with a following trail one:
// D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. Any unpaired surrogate becomes U+FFFD.
std::string decode_utf16(std::string_view in, bool big_endian) {
  std::string out;
  // The reserve is only a first guess: a BMP unit can take three UTF-8 bytes for its two input
  // bytes.
  out.reserve(in.size());
  std::optional<char16_t> lead;
  std::size_t i = 0;
  // i stops before a final odd byte, which the check after the loop reports.
  for (; i + 1 < in.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(in[i]), b1 = static_cast<unsigned char>(in[i + 1]);
    const char16_t unit = big_endian ? static_cast<char16_t>((b0 << 8) | b1) : static_cast<char16_t>((b1 << 8) | b0);
    if (lead) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(*lead) - 0xD800) << 10) + (unit - 0xDC00));
        lead.reset();
        continue;
      }
      // A lead without a trail is one error, and the current unit is then decoded on its own
      // rather than lost.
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
  return out;
}

}  // namespace

// A label matches after trimming ASCII whitespace and lowering ASCII case, so ' UTF8 ' finds Utf8;
// an unknown label gives nullopt.
std::optional<TextEncoding> encoding_for_label(std::string_view label) {
  const std::string lower = ascii_lower(trim(label));
  for (const auto& [name, encoding] : kLabels)
    if (name == lower) return encoding;
  return std::nullopt;
}

// Parses type/subtype followed by ;-separated name=value parameters, where a value is a token or a
// quoted string with backslash escapes. Answers the first charset value; any malformed part
// rejects the whole value.
std::optional<std::string> charset_of_content_type(std::string_view value) {
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    // Only tab, space and visible ASCII are allowed, so any byte from 0x80 up rejects the value
    // before parsing.
    if (!(b == '\t' || (b >= 0x20 && b <= 0x7E))) return std::nullopt;
  }
  std::string_view s = trim(value, kHttpWhitespace);
  std::size_t pos = 0;
  // Reads the longest run of token characters from pos and advances pos; an empty view means none
  // was there.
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
    // The value is over: the charset found so far, or nullopt when there was none.
    if (pos == s.size()) return charset;
    if (s[pos++] != ';') return std::nullopt;
    skip_ows();
    if (pos == s.size() || s[pos] == ';') continue;  // an empty parameter is let pass
    std::string name(token());
    // The name must be followed directly by '=', with no whitespace between them.
    if (name.empty() || pos == s.size() || s[pos++] != '=') return std::nullopt;
    std::string param;
    if (pos < s.size() && s[pos] == '"') {
      for (++pos;; ++pos) {
        if (pos == s.size()) return std::nullopt;  // unterminated
        if (s[pos] == '"') break;
        // A backslash takes the next byte literally; one at the very end leaves the string
        // unterminated.
        if (s[pos] == '\\' && ++pos == s.size()) return std::nullopt;
        param += s[pos];
      }
      ++pos;
    } else {
      // An unquoted value is a token, and what ends it must then be whitespace before a ';' or the
      // end, so 'charset=a b' fails.
      param = token();
      if (param.empty()) return std::nullopt;
    }
    // Names compare without case and only the first charset counts. Later parameters are still
    // parsed, so their syntax errors still reject the value.
    if (ascii_lower(name) == "charset" && !charset) charset = std::move(param);
  }
}

// A missing or unparsable Content-Type, or a charset label the table lacks, falls back to UTF-8.
TextEncoding body_encoding(const std::optional<std::string>& content_type) {
  if (!content_type) return TextEncoding::Utf8;
  auto label = charset_of_content_type(*content_type);
  if (!label) return TextEncoding::Utf8;
  return encoding_for_label(*label).value_or(TextEncoding::Utf8);
}

std::string decode_text(std::string_view bytes, TextEncoding encoding) {
  // A byte order mark outranks the declared encoding and is removed: EF BB BF for UTF-8, FE FF for
  // big-endian UTF-16 and FF FE for little-endian UTF-16.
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
  switch (encoding) {
    case E::Utf8: return from_utf8_lossy(bytes);
    case E::Utf16Le: return decode_utf16(bytes, false);
    case E::Utf16Be: return decode_utf16(bytes, true);
    // Any non-empty input becomes a single U+FFFD, and empty input stays empty.
    case E::Replacement: {
      std::string out;
      if (!bytes.empty()) append_utf8(out, kReplacementCharacter);
      return out;
    }
    // Everything else, x-user-defined included, goes through the legacy decoders.
    default: return decode_legacy(bytes, encoding);
  }
}

}  // namespace lanvora::util
