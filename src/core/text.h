#pragma once
#include <string>
#include <string_view>

namespace lanvora::core {

// Text helpers for what child programs print: bytes that should be UTF-8 but may not be.

bool is_valid_utf8(std::string_view bytes);
// The bytes as UTF-8, each invalid sequence (its longest valid prefix) replaced by one U+FFFD.
std::string from_utf8_lossy(std::string_view bytes);
// Drops the Unicode White_Space characters from both ends of a valid UTF-8 text.
std::string trim_white_space(std::string_view text);
// Unicode lower-case mapping of each character (invalid sequences become U+FFFD).
std::string to_lower(std::string_view text);

}  // namespace lanvora::core
