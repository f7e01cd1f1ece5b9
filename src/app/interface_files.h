#pragma once
#include <optional>
#include <string>

#include "framework/app_config.h"

namespace lanvora::app {

// The embedded interface by URL path, with its fallbacks, content types and policy.
std::optional<framework::ServedFile> serve_interface_file(const std::string& path);
// Local files through the asset protocol, inside its scope only.
std::optional<framework::ServedFile> serve_asset_file(const std::string& path);

}  // namespace lanvora::app
