#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lanvora::util {

// The encodings of the web's encoding table, each decoded as the Encoding Standard's decoder
// for it does (the legacy ones in legacy_decoders.h); "replacement" stands for the encodings that
// must never be decoded (ISO-2022-KR, HZ and the like) and turns any content into one U+FFFD.
enum class TextEncoding {
  Utf8,
  Ibm866,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_5,
  Iso8859_6,
  Iso8859_7,
  Iso8859_8,
  Iso8859_8I,
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_15,
  Iso8859_16,
  Koi8R,
  Koi8U,
  Macintosh,
  Windows874,
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1255,
  Windows1256,
  Windows1257,
  Windows1258,
  XMacCyrillic,
  Gbk,
  Gb18030,
  Big5,
  EucJp,
  Iso2022Jp,
  ShiftJis,
  EucKr,
  Replacement,
  Utf16Be,
  Utf16Le,
  XUserDefined,
};

// The encoding a label names (white space around it and letter case ignored), if any.
std::optional<TextEncoding> encoding_for_label(std::string_view label);

// The `charset` parameter of a Content-Type value read as a media type; nothing when the value
// holds a byte outside printable ASCII and tab, is no media type (type "/" subtype, then
// parameters of the form name "=" value, each a token or a quoted string), or has no such
// parameter. The first charset wins.
std::optional<std::string> charset_of_content_type(std::string_view content_type);

// The encoding of a response body: its Content-Type's charset when that names a known encoding,
// else UTF-8.
TextEncoding body_encoding(const std::optional<std::string>& content_type);

// Decodes a body into UTF-8: a leading byte-order mark overrides `encoding` and is dropped;
// malformed input becomes U+FFFD, as the standard's replacement mode has it. Never fails, and
// never gives more than three bytes per byte of the body.
std::string decode_text(std::string_view bytes, TextEncoding encoding);

}  // namespace lanvora::util
