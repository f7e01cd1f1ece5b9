#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/plugin.h"

namespace lanvora::framework::plugins {

// secret:get_key {} answers the user's 32-byte key (a list of byte values) with which the
// interface protects the room passwords in its stored settings. The key is made at random on
// first use and kept in "secret.key" (mode 0600) in the program's per-user data folder; it is
// never written to a log.
void register_secret_plugin(PluginRegistry& registry, const PluginEnv& env);

using SecretKey = std::array<std::uint8_t, 32>;

// The key kept in `folder`, made when missing or damaged. Failure: nothing, with the reason in *error.
std::optional<SecretKey> load_or_create_key(const std::string& folder, std::string* error);

}  // namespace lanvora::framework::plugins
