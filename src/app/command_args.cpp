/*
 * Reads typed command arguments out of a request's JSON object and words every failure as "invalid
 * type: …, expected …" or "invalid value: …, expected …". Each reader calls lookup, checks the
 * JSON kind and on a mismatch calls fail, which records the key, the command and the reason in
 * error_. Callers stop reading at the first empty result. optional_bool treats a missing key or
 * null as "not given" rather than as an error.
 */
#include "app/command_args.h"

#include <limits>

namespace lanvora::app {
namespace {

// Strings are dumped with their JSON quotes and escapes, for example string "abc", while numbers
// and booleans sit in backticks, for example integer `5`.
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "unknown value";
  }
}

std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
  return "invalid value: " + describe(value) + ", expected " + std::string(expected);
}

// Non-negative integers come in as number_unsigned and negative ones as number_integer, and each
// branch checks its own bound. For u32, -1 and 4294967296 both give "invalid value: integer `…`,
// expected u32", while 3.0 gives "invalid type: floating point `3.0`, expected u32".
template <typename Limit>
std::optional<Limit> unsigned_in_range(const nlohmann::json& value, std::string* reason, std::string_view name) {
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v <= std::numeric_limits<Limit>::max()) return static_cast<Limit>(v);
    *reason = invalid_value(value, name);
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    auto v = value.get<std::int64_t>();
    if (v >= 0 && static_cast<std::uint64_t>(v) <= std::numeric_limits<Limit>::max()) return static_cast<Limit>(v);
    *reason = invalid_value(value, name);
    return std::nullopt;
  }
  *reason = invalid_type(value, name);
  return std::nullopt;
}

}  // namespace

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// Each call replaces any earlier message, so after the first failed read there is a single message
// naming the key and the command.
void ArgReader::fail(std::string_view key, const std::string& reason) {
  error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason;
}

const nlohmann::json* ArgReader::lookup(std::string_view key, bool optional) {
  // A bytes payload fails even when the key is optional, because there is no JSON object to look
  // in.
  if (std::holds_alternative<framework::Bytes>(request_.args)) {
    fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  const auto& args = std::get<nlohmann::json>(request_.args);
  // Arguments that are not an object, such as an array or null, are treated as lacking every key.
  if (args.is_object()) {
    auto it = args.find(std::string(key));
    if (it != args.end()) return &*it;
  }
  if (!optional) fail(key, "command " + command_ + " missing required key " + std::string(key));
  return nullptr;
}

std::optional<std::string> ArgReader::string(std::string_view key) {
  const auto* v = lookup(key, false);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail(key, invalid_type(*v, "a string"));
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<std::vector<std::string>> ArgReader::string_list(std::string_view key) {
  const auto* v = lookup(key, false);
  if (!v) return std::nullopt;
  if (!v->is_array()) {
    fail(key, invalid_type(*v, "a sequence"));
    return std::nullopt;
  }
  std::vector<std::string> out;
  out.reserve(v->size());
  // One item that is not a string fails the whole list; the message names the list's key but
  // describes that item.
  for (const auto& item : *v) {
    if (!item.is_string()) {
      fail(key, invalid_type(item, "a string"));
      return std::nullopt;
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<bool> ArgReader::boolean(std::string_view key) {
  const auto* v = lookup(key, false);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) {
    fail(key, invalid_type(*v, "a boolean"));
    return std::nullopt;
  }
  return v->get<bool>();
}

// A missing key returns an engaged outer optional holding an empty inner one, unless lookup has
// just failed on a bytes payload; in that case the outer optional is empty too.
std::optional<std::optional<bool>> ArgReader::optional_bool(std::string_view key) {
  const auto* v = lookup(key, true);
  if (!v) {
    if (error_) return std::nullopt;
    return std::optional<bool>();
  }
  if (v->is_null()) return std::optional<bool>();
  if (!v->is_boolean()) {
    fail(key, invalid_type(*v, "a boolean"));
    return std::nullopt;
  }
  return std::optional<bool>(v->get<bool>());
}

template <typename Limit>
std::optional<Limit> ArgReader::unsigned_value(std::string_view key, std::string_view name) {
  const auto* v = lookup(key, false);
  if (!v) return std::nullopt;
  std::string reason;
  auto out = unsigned_in_range<Limit>(*v, &reason, name);
  if (!out) fail(key, reason);
  return out;
}

// The name "u32" or "u64" is what appears after "expected" in a range or type error.
std::optional<std::uint32_t> ArgReader::u32(std::string_view key) { return unsigned_value<std::uint32_t>(key, "u32"); }
std::optional<std::uint64_t> ArgReader::u64(std::string_view key) { return unsigned_value<std::uint64_t>(key, "u64"); }

}  // namespace lanvora::app
