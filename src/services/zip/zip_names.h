#pragma once
// Entry names: their decoding, and where an entry may be placed.
#include <optional>
#include <string>
#include <string_view>

namespace lanvora::services::zip {

// An entry's name or comment as UTF-8 text: taken as UTF-8 when the entry's language flag says
// so (invalid sequences become U+FFFD), otherwise read as code page 437, the format's default.
std::string decode_entry_text(std::string_view raw, bool utf8);

// Whether the name can be placed under a folder without leaving it: no NUL, no root or drive
// prefix, no ".." above its top, and a final part that does not begin with a drive designator.
// Both "/" and "\" separate parts.
bool is_safe_name(std::string_view name);

// The final plain part of the name, passing over empty and "." parts; nothing when there is
// none or the final part is "..".
std::optional<std::string_view> last_name(std::string_view name);

}  // namespace lanvora::services::zip
