#pragma once
#include <string>
#include <string_view>

namespace lanvora::util {

// ASCII white space as the web's standards count it: tab, line feed, form feed, carriage return,
// space.
inline constexpr std::string_view kAsciiWhitespace = " \t\n\f\r";

// Letter case of ASCII letters only; every other byte stays as it is, whatever the locale.
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string_view s);
bool ascii_iequals(std::string_view a, std::string_view b);

// `s` without the bytes of `chars` at either end.
std::string_view trim(std::string_view s, std::string_view chars = kAsciiWhitespace);

}  // namespace lanvora::util
