#pragma once
#include <functional>
#include <string>
#include <vector>

#include "framework/application.h"

namespace lanvora::framework {

// The single-instance guard: a later start of the program hands its argument list and working
// directory to the running one (whose callback gets them on the event-loop thread) and ends
// with exit code 0.
using SecondInstanceFn = std::function<void(App&, std::vector<std::string> argv, std::string cwd)>;
Plugin single_instance_plugin(SecondInstanceFn on_second_instance);

}  // namespace lanvora::framework
