#pragma once
#include "framework/asset_table.h"

namespace lanvora {

// The built interface, compiled into the program (defined by the source that
// tools/gen_asset_table generates; library lanvora_assets).
const framework::AssetTable& embedded_assets();

}  // namespace lanvora
