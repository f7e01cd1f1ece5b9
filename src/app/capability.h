#pragma once
#include "framework/acl/acl.h"

namespace lanvora::app {

// The interface's one permission grant, "ui capability": every window of the interface, local
// pages only, the allowed operations and the scopes of the shell and file-system plug-ins.
const framework::acl::Capability& ui_capability();

}  // namespace lanvora::app
