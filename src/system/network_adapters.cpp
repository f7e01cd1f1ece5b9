#include "core_control/app_log.h"
#include "platform/adapter_list.h"
#include "util/utf8.h"
#include "system/system_commands.h"

namespace lanvora::system {

std::vector<AdapterEntry> get_network_adapter_guids() {
  auto adapters = platform::list_network_adapters();
  if (!adapters) {
    app_error("GetAdaptersAddresses failed with error");
    return {};
  }
  std::vector<AdapterEntry> entries;
  for (const auto& adapter : *adapters) {
    // The interface receives JSON, which carries UTF-8 text only. A name that is not text could
    // not be handed back to bind to, so its adapter is left out; a description is only shown,
    // so a faulty one is mended.
    if (!util::is_valid_utf8(adapter.name)) continue;
    entries.push_back({adapter.name, util::from_utf8_lossy(adapter.description)});
  }
  return entries;
}

}  // namespace lanvora::system
