// The core group `app`: what the application says of itself.
#include "framework/qt/app_impl.h"
#include "framework/qt/operations.h"

namespace lanvora::framework {
namespace {

// The version of this web-view framework layer.
constexpr const char* kFrameworkVersion = "1.0.0";

}  // namespace

void register_app_operations(AppImpl& app) {
  auto answer = [&app](const char* name, std::function<nlohmann::json()> value) {
    app.registry().add(std::string("app:") + name, [value](PluginCall& c) { c.responder.resolve(value()); });
  };
  answer("name", [&app] { return app.env().package_name; });
  answer("version", [&app] { return app.env().version; });
  answer("identifier", [&app] { return app.env().identifier; });
  // The program runs from its own folder, not from an installed package.
  answer("bundle_type", [] { return nullptr; });
  answer("framework_version", [] { return kFrameworkVersion; });
  // Application-level events (a mobile back button and the like) do not occur on this desktop;
  // a listener is acknowledged and never called.
  app.registry().add("app:register_listener", [&app](PluginCall& c) { c.responder.resolve(app.next_resource_id()); });
  app.registry().add("app:remove_listener", [](PluginCall& c) { c.responder.resolve(nullptr); });
}

}  // namespace lanvora::framework
