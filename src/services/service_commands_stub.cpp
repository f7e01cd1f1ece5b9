// Placeholder body until the release-zip extraction lands.
#include "services/service_commands.h"

namespace lanvora::services {
std::optional<std::string> download_lanvora_zip(framework::AppHandle, std::string, std::string) {
  return std::string("download is not available");
}
}  // namespace lanvora::services
