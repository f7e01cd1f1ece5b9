/*
 * ASCII-only case folding, case-blind comparing and trimming, unaffected by the locale.
 */
#include "util/ascii.h"

#include <algorithm>

namespace lanvora::util {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string_view trim(std::string_view s, std::string_view chars) {
  const auto first = s.find_first_not_of(chars);
  // When every byte of s is in chars, or s is empty, the answer is an empty view; otherwise substr
  // spans from the first kept byte to the last.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(chars) - first + 1);
}

}  // namespace lanvora::util
