// The tray icon's handler and the second-start callback: which window calls each event makes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/tray_callbacks.h"

namespace lanvora::app {
namespace {

using framework::TrayEvent;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An application that records the window calls it gets.
class RecordingApp : public framework::App {
 public:
  // has_main decides whether a window labelled "main" is reported as existing.
  explicit RecordingApp(bool has_main) : has_main_(has_main) {}
  std::vector<std::string> calls;

  const framework::AppContext& context() const override { return context_; }
  const framework::PluginEnv& env() const override { return env_; }
  framework::PluginRegistry& registry() override { return registry_; }
  framework::AppHandle handle() const override { return {}; }
  void add_window_hooks(framework::WindowHooks) override {}
  // Only "main" exists, and only when has_main was set.
  bool has_window(const std::string& label) const override { return has_main_ && label == "main"; }
  std::vector<std::string> window_labels() const override { return {}; }
  // Window creation always answers an error text, so no window is ever made.
  std::optional<std::string> create_window(const framework::WindowConfig&) override { return "no windows here"; }
  bool show_window(const std::string& l) override { return record("show " + l); }
  bool unminimize_window(const std::string& l) override { return record("unminimize " + l); }
  bool focus_window(const std::string& l) override { return record("focus " + l); }
  bool hide_window(const std::string& l) override { return record("hide " + l); }
  std::optional<bool> is_window_visible(const std::string&) const override { return std::nullopt; }
  bool close_window(const std::string& l) override { return record("close " + l); }
  std::optional<std::pair<double, double>> window_size(const std::string&) const override { return std::nullopt; }
  std::optional<std::string> create_tray(framework::TrayOptions) override { return std::nullopt; }
  // exit is recorded alongside the window calls, so an unexpected exit shows up in the call list.
  void exit(int) override { calls.push_back("exit"); }

 private:
  // Every step fails, as with a window that cannot be shown: the later steps run all the same.
  bool record(std::string call) {
    // Returning false makes every step look failed, which checks that the handlers keep going
    // after a failure.
    calls.push_back(std::move(call));
    return false;
  }
  bool has_main_;
  framework::AppContext context_;
  framework::PluginEnv env_;
  framework::PluginRegistry registry_;
};

TEST(TrayIconEvent, OnlyTheReleaseOfALeftClickBringsBackMain) {
  using K = TrayEvent::Kind;
  using B = TrayEvent::Button;
  using S = TrayEvent::State;
  struct Case {
    const char* what;
    TrayEvent event;
    bool shows;
  };
  // Only the release of a left click shows main; a press, another button, a double click and the
  // hover events must make no call at all.
  for (const Case& c : {Case{"left release", {K::Click, B::Left, S::Up}, true},
                        Case{"left press", {K::Click, B::Left, S::Down}, false},
                        Case{"right press", {K::Click, B::Right, S::Down}, false},
                        Case{"right release", {K::Click, B::Right, S::Up}, false},
                        Case{"middle release", {K::Click, B::Middle, S::Up}, false},
                        Case{"double click", {K::DoubleClick, B::Left, S::Up}, false},
                        Case{"enter", {K::Enter}, false},
                        Case{"move", {K::Move}, false},
                        Case{"leave", {K::Leave}, false}}) {
    RecordingApp app(true);
    on_tray_icon_event(app, c.event);
    // All three calls come in this order even though each one failed.
    if (c.shows) EXPECT_THAT(app.calls, ElementsAre("show main", "unminimize main", "focus main")) << c.what;
    else EXPECT_THAT(app.calls, IsEmpty()) << c.what;
  }
  RecordingApp without_main(false);
  // Without a main window even the left release makes no call.
  on_tray_icon_event(without_main, {K::Click, B::Left, S::Up});
  EXPECT_THAT(without_main.calls, IsEmpty());
}

TEST(SecondInstance, OnlyFocusesMainWhateverItsArguments) {
  RecordingApp app(true);
  // The autostart flag in the second start's arguments changes nothing: main is only focused, not
  // shown or unminimized.
  on_second_instance(app, {"lanvora-game", "--task-auto-start"}, "/tmp");
  EXPECT_THAT(app.calls, ElementsAre("focus main"));
}

}  // namespace
}  // namespace lanvora::app
