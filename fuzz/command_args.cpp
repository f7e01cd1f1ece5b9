// The command arguments: the input is the JSON text a page sends (or, after a leading NUL, a byte
// payload). Every reader answers a value or an error, never both, never a fault, and what it
// answers is what the page sent.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "app/command_args.h"

using lanvora::app::ArgReader;
using lanvora::framework::CommandRequest;
using nlohmann::json;

namespace {

bool refusal_names(const ArgReader& reader, const std::string& key) {
  return reader.error() && reader.error()->starts_with("invalid args `" + key + "` for command `fuzz`: ");
}

// One reader of each kind on `key`, each on a reader of its own so no earlier error stands.
void read_key(const CommandRequest& request, const std::string& key, const json* value) {
  {
    ArgReader r(request, "fuzz");
    auto v = r.string(key);
    FUZZ_CHECK(v.has_value() != refusal_names(r, key), "string: a value or an error");
    if (v) FUZZ_CHECK(value && value->is_string() && value->get<std::string>() == *v, "string as sent");
  }
  {
    ArgReader r(request, "fuzz");
    auto v = r.string_list(key);
    FUZZ_CHECK(v.has_value() != refusal_names(r, key), "string list: a value or an error");
    if (v) FUZZ_CHECK(value && value->is_array() && value->size() == v->size(), "string list as sent");
  }
  {
    ArgReader r(request, "fuzz");
    auto v = r.boolean(key);
    FUZZ_CHECK(v.has_value() != refusal_names(r, key), "boolean: a value or an error");
    if (v) FUZZ_CHECK(value && value->is_boolean() && value->get<bool>() == *v, "boolean as sent");
  }
  {
    ArgReader r(request, "fuzz");
    auto v = r.optional_bool(key);
    FUZZ_CHECK(v.has_value() != refusal_names(r, key), "optional boolean: a value or an error");
    if (v && *v) FUZZ_CHECK(value && value->is_boolean() && value->get<bool>() == **v, "optional boolean as sent");
  }
  {
    ArgReader r(request, "fuzz");
    auto v = r.u32(key);
    FUZZ_CHECK(v.has_value() != refusal_names(r, key), "u32: a value or an error");
    if (v) FUZZ_CHECK(value && value->is_number_integer() && *value == *v, "u32 as sent");
  }
  {
    ArgReader r(request, "fuzz");
    auto v = r.u64(key);
    FUZZ_CHECK(v.has_value() != refusal_names(r, key), "u64: a value or an error");
    if (v) FUZZ_CHECK(value && value->is_number_integer() && *value == *v, "u64 as sent");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  CommandRequest request;
  if (!input.empty() && input[0] == '\0') {
    request.args = lanvora::framework::Bytes(data + 1, data + size);
  } else {
    json args = json::parse(input, nullptr, false);
    if (args.is_discarded()) return 0;
    request.args = std::move(args);
  }
  const json* object = std::get_if<json>(&request.args);
  const bool is_object = object && object->is_object();
  if (is_object)
    for (const auto& [key, value] : object->items()) read_key(request, key, &value);
  const std::string other = "absent key";
  read_key(request, other, is_object && object->contains(other) ? &object->at(other) : nullptr);
  return 0;
}
