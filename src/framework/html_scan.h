#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanvora::framework {

// Just enough HTML tokenising to find start tags and their attributes in the interface's own
// generated documents; not a parser.
struct HtmlTag {
  std::size_t begin = 0;  // offset of '<'
  std::size_t end = 0;    // offset just past '>'
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case

  const std::string* attribute(std::string_view name) const;
};

// The first start tag named `name` (ASCII case ignored) at or after `from`, skipping comments.
std::optional<HtmlTag> find_start_tag(std::string_view html, std::string_view name, std::size_t from = 0);

// Offset of the first "</name" (case ignored) at or after `from`; npos when there is none.
std::size_t find_end_tag(std::string_view html, std::string_view name, std::size_t from);

}  // namespace lanvora::framework
