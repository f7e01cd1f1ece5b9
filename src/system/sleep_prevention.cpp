/*
 * Hands sleep requests to the platform's inhibitors and passes their success back unchanged.
 */
#include "platform/sleep_inhibitor.h"
#include "system/system_commands.h"

namespace lanvora::system {

bool prevent_sleep() { return platform::hold_sleep_inhibitors(); }

bool allow_sleep() { return platform::release_sleep_inhibitors(); }

}  // namespace lanvora::system
