#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace lanvora::services {

// The encodings this program decodes. Labels of other encodings are read as naming none.
enum class TextEncoding { Utf8, Utf16Le, Utf16Be, Windows1252 };

// The encoding a label names (white space around it and letter case ignored), if any.
std::optional<TextEncoding> encoding_for_label(std::string_view label);

// The `charset` parameter of a Content-Type value read as a media type; nothing when the value
// holds a byte outside printable ASCII and tab, is no media type, or has no such parameter.
std::optional<std::string> charset_of_content_type(std::string_view content_type);

// The encoding of a response body: its Content-Type's charset when that names a known encoding,
// else UTF-8.
TextEncoding body_encoding(const std::optional<std::string>& content_type);

// Decodes a body into UTF-8: a leading byte-order mark overrides `encoding` and is dropped;
// malformed input becomes U+FFFD. Never fails.
std::string decode_text(std::string_view bytes, TextEncoding encoding);

}  // namespace lanvora::services
