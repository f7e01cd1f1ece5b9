#pragma once
#include <string>
#include <string_view>

namespace lanvora::core_control {

// Text helpers for what child programs print, over the UTF-8 reading of util/utf8.h.

// Drops the Unicode White_Space characters from both ends of a valid UTF-8 text.
std::string trim_white_space(std::string_view text);
// Unicode lower-case mapping of each character (invalid sequences become U+FFFD).
std::string to_lower(std::string_view text);

}  // namespace lanvora::core_control
