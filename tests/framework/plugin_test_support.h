#pragma once
#include <stdlib.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "framework/plugin.h"

namespace lanvora::framework::testing {

struct Answer {
  bool ok;
  nlohmann::json value;
};

// Calls a registered operation as the window `label` and waits (generously) for its one answer.
inline Answer call_op(const PluginRegistry& registry, const std::string& op, nlohmann::json args,
                      const std::string& label = "main") {
  const PluginOperation* body = registry.find(op);
  if (!body) return {false, "not registered"};
  auto done = std::make_shared<std::promise<Answer>>();
  PluginCall c{op, label, std::move(args),
               Responder([done](bool ok, const nlohmann::json& v) { done->set_value({ok, v}); })};
  (*body)(c);
  auto fut = done->get_future();
  if (fut.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return {false, "no answer"};
  return fut.get();
}

// A fresh folder under /tmp; the caller removes it.
inline std::string make_temp_dir() {
  char tmpl[] = "/tmp/lanvora-plugins-XXXXXX";
  return mkdtemp(tmpl);
}

}  // namespace lanvora::framework::testing
