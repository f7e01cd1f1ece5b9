#pragma once
#include "framework/application.h"

namespace lanvora::framework {

// The file-dialog and clipboard plug-ins (their operations need the toolkit).
Plugin dialog_plugin();
Plugin clipboard_plugin();

}  // namespace lanvora::framework
