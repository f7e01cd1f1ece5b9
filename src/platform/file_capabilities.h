#pragma once
#include <string>

namespace lanvora::platform {

// Whether this process runs as root with CAP_NET_ADMIN in its effective set: the programs it
// starts then hold the capability whatever their files carry.
bool runs_with_net_admin();

// Whether the file at `path` carries cap_net_admin in both its permitted and effective sets, so
// that the program it holds gets the capability when it starts (`setcap cap_net_admin+ep`).
bool file_grants_net_admin(const std::string& path);

}  // namespace lanvora::platform
