#pragma once
// Whole-file reads and writes of the tests' fixtures and results.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lanvora::testing {

// The file's bytes; "" when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file's content with `data`.
inline void write_file(const std::filesystem::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

}  // namespace lanvora::testing
