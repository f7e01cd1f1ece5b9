/*
 * Finds start and end tags by name in HTML text, comparing names without regard to ASCII case.
 * find_start_tag walks from each '<', jumps over whole comments, and checks that the name ends at
 * a space, '/', '>' or the end of the text. It then hands the rest of the tag to parse_attributes,
 * which gathers lower-cased names with quoted or bare values up to the closing '>'. A tag, comment
 * or quoted value that never closes ends the search with no tag.
 */
#include "framework/html_scan.h"

#include "util/ascii.h"

namespace lanvora::framework {
namespace {

using util::ascii_lower;

bool space(char c) { return util::kAsciiWhitespace.find(c) != std::string_view::npos; }

bool iequal_at(std::string_view s, std::size_t at, std::string_view word) {
  // `at` is at most the text's size here (one past a '<' found in it), so the remaining length is
  // never negative.
  if (s.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (ascii_lower(s[at + k]) != ascii_lower(word[k])) return false;
  return true;
}

// Attributes from `i` (just past the tag name) to the closing '>'; false when the tag never ends.
bool parse_attributes(std::string_view s, std::size_t& i, HtmlTag& tag) {
  for (;;) {
    while (i < s.size() && (space(s[i]) || s[i] == '/')) ++i;
    if (i >= s.size()) return false;
    if (s[i] == '>') {
      ++i;
      return true;
    }
    std::string name;
    while (i < s.size() && !space(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=') name += ascii_lower(s[i++]);
    while (i < s.size() && space(s[i])) ++i;
    std::string value;
    if (i < s.size() && s[i] == '=') {
      ++i;
      while (i < s.size() && space(s[i])) ++i;
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        const char q = s[i++];
        const std::size_t close = s.find(q, i);
        if (close == std::string_view::npos) return false;
        value = s.substr(i, close - i);
        i = close + 1;
      } else {
        while (i < s.size() && !space(s[i]) && s[i] != '>') value += s[i++];
      }
    }
    // A stray '=' with no name before it yields an empty name, and its value is dropped rather
    // than stored.
    if (!name.empty()) tag.attributes.emplace_back(std::move(name), std::move(value));
  }
}

}  // namespace

// The first attribute of that name wins, and names are stored in lower case, so `name` must be
// given in lower case to match.
const std::string* HtmlTag::attribute(std::string_view name) const {
  for (const auto& [n, v] : attributes)
    if (n == name) return &v;
  return nullptr;
}

std::optional<HtmlTag> find_start_tag(std::string_view html, std::string_view name, std::size_t from) {
  std::size_t i = from;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    // Comment text is skipped whole, so a tag written inside a comment is never found.
    if (html.substr(i, 4) == "<!--") {
      const std::size_t close = html.find("-->", i + 4);
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 3;
      continue;
    }
    // The name must end at a delimiter: searching for "a" does not stop at "<abbr", but it does
    // stop at "<a>", "<a/" or "<a href".
    const std::size_t after = i + 1 + name.size();
    if (iequal_at(html, i + 1, name) &&
        (after == html.size() || space(html[after]) || html[after] == '/' || html[after] == '>')) {
      HtmlTag tag;
      tag.begin = i;
      std::size_t j = after;
      if (!parse_attributes(html, j, tag)) return std::nullopt;
      tag.end = j;
      return tag;
    }
    ++i;
  }
  return std::nullopt;
}

std::size_t find_end_tag(std::string_view html, std::string_view name, std::size_t from) {
  for (std::size_t i = from; (i = html.find("</", i)) != std::string_view::npos; ++i)
    if (iequal_at(html, i + 2, name)) return i;
  return std::string_view::npos;
}

}  // namespace lanvora::framework
