// The strict release reader: any body is read without fault, and what it accepts is JSON.
#include <cstdint>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "services/release_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto result = lanvora::services::parse_release_list(body);
  if (std::holds_alternative<std::vector<lanvora::services::Release>>(result))
    FUZZ_CHECK(nlohmann::json::accept(body), "an accepted body is JSON");
  else
    FUZZ_CHECK(!std::get<lanvora::services::ReleaseParseError>(result).description.empty(), "a failure says why");
  return 0;
}
