/*
 * Starts the program. The application context is built on a separate thread with an 8 MiB stack,
 * and that thread is joined. The builder then gets the plug-ins, the setup hook and the command
 * handler, and runs the event loop with that context. A failure to create the thread, build the
 * context or run the loop ends with code 101.
 */
#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/single_instance.h"
#include "framework/window_state.h"
#include "app/app_context.h"
#include "app/dispatch_command.h"
#include "app/plugins.h"
#include "app/setup_app.h"
#include "app/tray_callbacks.h"

namespace lanvora::app {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct ContextJob {
  std::unique_ptr<framework::AppContext> context;
  bool panicked = false;
};

void* build_context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    // Any exception is caught here, since one escaping the thread function would terminate the
    // process; the flag carries the failure back to run.
    job->context = std::make_unique<framework::AppContext>(build_app_context());
  } catch (...) {
    job->panicked = true;
  }
  return nullptr;
}

}  // namespace

int run(int argc, char** argv) {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s (os error %d)\n", std::strerror(rc), rc);
    std::exit(101);
  }
  pthread_setname_np(thread, "app-context");
  // Waits for the build to finish, so job is read only after the thread is done with it.
  pthread_join(thread, nullptr);
  if (job.panicked || !job.context) {
    std::fprintf(stderr, "the generated application context panicked during its creation\n");
    return 101;
  }

  show_main_unless_autostarted(*job.context, std::vector<std::string>(argv, argv + argc));

  framework::AppBuilder builder;
  register_plugins(builder);
  builder.setup(setup_app);
  builder.invoke_handler(dispatch_command);
  auto result = builder.run(std::move(*job.context), argc, argv);
  // The run answers either an error text or the exit code.
  if (auto* err = std::get_if<std::string>(&result)) {
    std::fprintf(stderr, "error while running the application: %s\n", err->c_str());
    std::exit(101);
  }
  return std::get<int>(result);
}

}  // namespace lanvora::app
