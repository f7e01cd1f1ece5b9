// Prints the adapter list as the command answers it, with its error records, for tests that run
// it inside a network namespace.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "framework/log.h"
#include "system/system_commands.h"

int main() {
  nlohmann::json records = nlohmann::json::array();
  lanvora::framework::log::add_sink([&](const lanvora::framework::log::Record& r) { records.push_back(r.message); });
  nlohmann::json out = {{"adapters", lanvora::system::get_network_adapter_guids()}, {"records", records}};
  std::puts(out.dump().c_str());
}
