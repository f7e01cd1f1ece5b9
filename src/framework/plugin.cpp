#include "framework/plugin.h"

#include "framework/call_failure.h"

namespace lanvora::framework {
namespace {

// The rejection text of the call, or nothing when the operation ran (and answers by itself).
std::optional<std::string> run(const PluginRegistry& registry, const AccessCheck& check, PluginCall& call) {
  if (check)
    if (auto refusal = check(call)) return refusal;
  if (!call.args.is_object())
    return "invalid args for command " + call.operation + ": expected an object, got " + call.args.type_name();
  const PluginOperation* op = registry.find(call.operation);
  if (!op) return "Command " + call.operation + " not found";
  (*op)(call);
  return std::nullopt;
}

}  // namespace

void call_operation(const PluginRegistry& registry, const AccessCheck& check, PluginCall call) {
  const Responder responder = call.responder;
  answer_failures(responder, call.operation, [&] {
    if (auto refusal = run(registry, check, call)) responder.reject(*refusal);
  });
}

}  // namespace lanvora::framework
