#pragma once
#include "framework/application.h"

namespace lanvora::framework {

// The core group `window`: operations on a window named by `label` (default: the calling one).
void register_window_operations(App& app);

}  // namespace lanvora::framework
