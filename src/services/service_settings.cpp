#include "services/service_settings.h"

#include <cstdlib>

namespace lanvora::services {
namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::string releases_api_base() { return env("LANVORA_GAME_RELEASES_API").value_or("https://api.github.com"); }

std::string nodes_api_base() { return env("LANVORA_GAME_NODES_API").value_or("https://nodes.example.invalid"); }

std::optional<std::string> extra_ca_file() { return env("LANVORA_GAME_CA_FILE"); }

}  // namespace lanvora::services
