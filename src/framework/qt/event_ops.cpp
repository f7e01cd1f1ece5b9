// The core group `event`: events between the interface's windows. A page's handlers live in the
// page (window.__ipc.listen); `listen`/`unlisten` tell the framework which events a window
// follows, which decides whether a close waits for the page.
#include "framework/qt/app_impl.h"
#include "framework/qt/operations.h"

namespace lanvora::framework {
namespace {

std::string payload_text(const PluginCall& call) {
  auto it = call.args.find("payload");
  const nlohmann::json payload = it == call.args.end() ? nlohmann::json() : *it;
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// `target` as a label, or as { label } / { kind, label }.
std::optional<std::string> target_of(const nlohmann::json& args) {
  if (auto s = arg_string(args, "target")) return s;
  auto it = args.find("target");
  if (it != args.end() && it->is_object()) return arg_string(*it, "label");
  return std::nullopt;
}

}  // namespace

void register_event_operations(AppImpl& app) {
  // { event, target? }: the window the page follows the event of, its own by default.
  app.registry().add("event:listen", [&app](PluginCall& c) {
    auto event = arg_string(c.args, "event");
    if (!event || event->empty()) return c.responder.reject("missing event name");
    app.listen(c.window_label, target_of(c.args).value_or(c.window_label), *event);
    c.responder.resolve(app.next_resource_id());
  });
  app.registry().add("event:unlisten", [&app](PluginCall& c) {
    auto event = arg_string(c.args, "event");
    if (!event) return c.responder.reject("missing event name");
    app.unlisten(c.window_label, target_of(c.args).value_or(c.window_label), *event);
    c.responder.resolve(nullptr);
  });
  app.registry().add("event:emit", [&app](PluginCall& c) {
    auto event = arg_string(c.args, "event");
    if (!event || event->empty()) return c.responder.reject("missing event name");
    app.deliver("", *event, payload_text(c));
    c.responder.resolve(nullptr);
  });
  app.registry().add("event:emit_to", [&app](PluginCall& c) {
    auto event = arg_string(c.args, "event");
    if (!event || event->empty()) return c.responder.reject("missing event name");
    // { kind: "Any" } and { kind: "App" } name no window: every window gets the event.
    auto it = c.args.find("target");
    const bool everyone = it != c.args.end() && it->is_object() && !target_of(c.args) &&
                          (arg_string(*it, "kind") == "Any" || arg_string(*it, "kind") == "App");
    if (everyone) {
      app.deliver("", *event, payload_text(c));
      return c.responder.resolve(nullptr);
    }
    auto target = target_of(c.args);
    if (!target || target->empty()) return c.responder.reject("missing event target");
    app.deliver(*target, *event, payload_text(c));
    c.responder.resolve(nullptr);
  });
}

}  // namespace lanvora::framework
