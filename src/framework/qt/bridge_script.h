#pragma once
#include <string>

namespace lanvora::framework {

// The script injected into every page before its own scripts: the web channel's client followed
// by the bootstrap that defines window.__ipc (only in pages of the program's own origin).
std::string bridge_script();

}  // namespace lanvora::framework
