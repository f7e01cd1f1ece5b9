#pragma once
#include <string_view>

namespace lanvora::platform {

// One console line (text and a line feed) on standard output, written whole even when several
// threads print at once.
void console_line(std::string_view text);
// The same on standard error.
void console_error_line(std::string_view text);

}  // namespace lanvora::platform
