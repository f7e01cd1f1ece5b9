/*
 * Runs a call's body and turns any exception it throws into a rejection of that call, with the
 * exception's text when it has one.
 */
#include "framework/call_failure.h"

#include <exception>

namespace lanvora::framework {

void answer_failures(const Responder& responder, const std::string& operation, const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    responder.reject("command " + operation + " failed: " + e.what());
  } catch (...) {
    responder.reject("command " + operation + " failed");
  }
}

}  // namespace lanvora::framework
