#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command_request.h"

namespace lanvora::app {

// Reads a command's arguments by key with the accepted JSON values of each argument type.
// The first argument that cannot be read leaves its error text in error(); callers stop there.
class ArgReader {
 public:
  ArgReader(const framework::CommandRequest& request, std::string_view command)
      : request_(request), command_(command) {}

  std::optional<std::string> string(std::string_view key);
  std::optional<std::vector<std::string>> string_list(std::string_view key);
  std::optional<bool> boolean(std::string_view key);
  // The outer optional is empty on an error; the inner one when the value was not given.
  std::optional<std::optional<bool>> optional_bool(std::string_view key);
  std::optional<std::uint32_t> u32(std::string_view key);
  std::optional<std::uint64_t> u64(std::string_view key);

  const std::optional<std::string>& error() const { return error_; }

 private:
  // The value under `key`, or nothing (error set unless `optional` and absent).
  const nlohmann::json* lookup(std::string_view key, bool optional);
  void fail(std::string_view key, const std::string& reason);
  // An unsigned number that fits `Limit`, named `name` in the error.
  template <typename Limit>
  std::optional<Limit> unsigned_value(std::string_view key, std::string_view name);

  const framework::CommandRequest& request_;
  std::string command_;
  std::optional<std::string> error_;
};

// The JSON reader's description of a value that is not of the expected kind.
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

}  // namespace lanvora::app
