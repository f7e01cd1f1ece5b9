#pragma once
#include "framework/plugin.h"

namespace lanvora::app {

// The permission check of the interface's grant.
framework::AccessCheck ui_capability_check();

}  // namespace lanvora::app
