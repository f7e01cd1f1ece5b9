#pragma once
#include <functional>
#include <string>

#include "framework/command_request.h"

namespace lanvora::framework {

// Runs `body` on behalf of the call `operation`. An exception it throws rejects the call with
// "command <operation> failed: <text>" (no text for other than std::exception), so a faulty
// operation still answers its page and ends neither the program nor the thread that ran it.
void answer_failures(const Responder& responder, const std::string& operation, const std::function<void()>& body);

}  // namespace lanvora::framework
