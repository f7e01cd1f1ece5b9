#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace lanvora::framework {

using Bytes = std::vector<std::uint8_t>;

// Sends exactly one answer to the caller of a command: a JSON result or a failure text.
// Copies share the one answer; later answers are ignored. Callable from any thread.
class Responder {
 public:
  using Send = std::function<void(bool ok, const nlohmann::json& value)>;
  Responder() = default;
  explicit Responder(Send send) : state_(std::make_shared<State>(std::move(send))) {}

  void resolve(const nlohmann::json& value) const { finish(true, value); }
  void reject(const std::string& text) const { finish(false, text); }

 private:
  struct State {
    explicit State(Send s) : send(std::move(s)) {}
    Send send;
    std::once_flag once;
  };
  void finish(bool ok, const nlohmann::json& value) const {
    if (!state_) return;
    std::call_once(state_->once, [&] { if (state_->send) state_->send(ok, value); });
  }
  std::shared_ptr<State> state_;
};

// A command call of the interface as the framework hands it over.
struct CommandRequest {
  std::string name;
  std::variant<nlohmann::json, Bytes> args;  // bytes when the caller sent a byte body
  Responder responder;
  std::string window_label;                  // the calling page's window, as the framework knows it
};

}  // namespace lanvora::framework
