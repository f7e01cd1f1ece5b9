#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace lanvora::util {

// Splits a stream's bytes, block by block, into lines: a line ends at LF, which is dropped with
// one CR right before it; what follows the last LF is a last line as it is.
class LineSplitter {
 public:
  // Hands over each line that `block` completes, as on_line(line, joined), where `joined` tells
  // that the line began in an earlier block. The view lives until the next call.
  template <class OnLine>
  void feed(std::string_view block, OnLine&& on_line) {
    while (!block.empty()) {
      const void* found = std::memchr(block.data(), '\n', block.size());
      if (!found) break;
      const std::size_t len = static_cast<std::size_t>(static_cast<const char*>(found) - block.data());
      if (carry_.empty()) {
        on_line(strip_cr(block.substr(0, len)), false);
      } else {
        carry_.append(block.substr(0, len));
        on_line(strip_cr(carry_), true);
        carry_.clear();
      }
      block.remove_prefix(len + 1);
    }
    carry_.append(block);
  }

  // At the end of the stream: the last line, when bytes follow the last LF.
  template <class OnLine>
  void finish(OnLine&& on_line) {
    if (!carry_.empty()) on_line(std::string_view(carry_), true);
    carry_.clear();
  }

 private:
  static std::string_view strip_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  std::string carry_;  // the start of a line that the next block goes on with
};

}  // namespace lanvora::util
