#pragma once
#include "framework/application.h"

namespace lanvora::app {

// The platform plug-ins in their order: file dialogs, command-line arguments, window state
// (size only), clipboard, file system, shell, single instance.
void register_plugins(framework::AppBuilder& builder);

}  // namespace lanvora::app
