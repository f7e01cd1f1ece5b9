/*
 * Adds the window-state plug-in, keeping only window sizes, and the single-instance plug-in with
 * on_second_instance as its callback.
 */
#include "lib/plugins.h"

#include "framework/single_instance.h"
#include "framework/window_state.h"
#include "lib/tray_callbacks.h"

namespace lanvora::app {

void register_plugins(framework::AppBuilder& builder) {
  builder.plugin(framework::window_state_plugin(framework::kStateSize));
  builder.plugin(framework::single_instance_plugin(on_second_instance));
}

}  // namespace lanvora::app
