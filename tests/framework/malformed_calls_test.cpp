// Every operation a page can reach, called with arguments of the wrong shape: each call answers,
// none ends the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "framework/plugins/cli_plugin.h"
#include "framework/plugins/fs_plugin.h"
#include "framework/plugins/log_plugin.h"
#include "framework/plugins/path_plugin.h"
#include "framework/plugins/secret_plugin.h"
#include "framework/plugins/shell_plugin.h"
#include "framework/qt/app_impl.h"
#include "framework/qt/operations.h"
#include "framework/window_state.h"
#include "qt_test_support.h"

namespace lanvora::framework {
namespace {

using testing::Answer;

// Builds a whole AppImpl with the Qt, dialog, clipboard and window-state operations and every
// plugin, so registry().all() covers each operation a page can call.
class MalformedCalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Qt widgets and dialogs need a running application object; it is started once for the suite,
    // not for each test.
    testing::start_qt_application();
  }

  void SetUp() override {
    // Operations that write (the key, the window state) write into this folder alone.
    const std::string home = dir_.path().toStdString();
    // With HOME pointed at the temporary folder and the XDG variables unset, paths derived from
    // HOME fall inside that folder.
    setenv("HOME", home.c_str(), 1);
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) unsetenv(v);
    AppContext context;
    context.config.identifier = "net.example.malformed";
    app_ = std::make_unique<AppImpl>(context, nullptr, 0, nullptr);
    register_qt_operations(*app_);
    register_dialog_operations(*app_);
    register_clipboard_operations(*app_);
    // setup is expected to return an empty result; any value ends the test before a call is made.
    ASSERT_FALSE(window_state_plugin(kStateSize).setup(*app_));
    PluginRegistry& r = app_->registry();
    const PluginEnv& env = app_->env();
    plugins::register_fs_plugin(r, env);
    plugins::register_shell_plugin(r, env);
    plugins::register_path_plugin(r, env);
    plugins::register_secret_plugin(r, env);
    plugins::register_log_plugin(r, env);
    // The CLI plugin is given an empty settings object.
    plugins::register_cli_plugin(r, env, nlohmann::json::object());
  }
  void TearDown() override { app_.reset(); }

  // Calls as the page of `main` would and waits for the answer, dismissing any dialog the call
  // opened; nothing when no answer came.
  std::optional<Answer> call(const std::string& op, nlohmann::json args) {
    // Shared ownership keeps the answer slot alive even if the responder runs after this call has
    // timed out and returned.
    auto out = std::make_shared<std::optional<Answer>>();
    call_operation(app_->registry(), nullptr,
                   PluginCall{op, "main", std::move(args),
                              Responder([out](bool ok, const nlohmann::json& v) { *out = Answer{ok, v}; })});
    // Waits up to 60 seconds, pumping Qt events so queued answers arrive; each pass rejects any
    // visible dialog, so a picker or message box opened by the operation ends instead of blocking.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!out->has_value() && std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stays empty when no answer came before the deadline.
    return *out;
  }

  QTemporaryDir dir_;
  std::unique_ptr<AppImpl> app_;
};

TEST_F(MalformedCalls, ArgumentsThatAreNoObjectRejectEveryOperation) {
  // More than a hundred operations guards against a fixture that registered almost nothing and
  // would let the loop pass vacuously.
  ASSERT_GT(app_->registry().all().size(), 100u);
  for (const auto& [op, body] : app_->registry().all()) {
    for (const auto& [args, type] : {std::pair{nlohmann::json(nullptr), "null"}, std::pair{nlohmann::json::array(), "array"},
                                     std::pair{nlohmann::json("x"), "string"}, std::pair{nlohmann::json(7), "number"}}) {
      auto a = call(op, args);
      ASSERT_TRUE(a) << op << " with " << args.dump() << " did not answer";
      EXPECT_FALSE(a->ok) << op;
      // The refusal names the operation and the JSON type it got, in a fixed wording.
      EXPECT_EQ(a->value, "invalid args for command " + op + ": expected an object, got " + type);
    }
  }
  // A well-formed object still succeeds, so the guard only rejects arguments that are not objects.
  EXPECT_EQ(call("app:version", nlohmann::json::object())->ok, true);
}

// Called past the guard, the operations themselves read any shape of arguments without a fault.
TEST_F(MalformedCalls, OperationsReadEveryShapeOfArgumentsWithoutAFault) {
  for (const auto& [op, body] : app_->registry().all()) {
    for (const nlohmann::json& args : {nlohmann::json::object(), nlohmann::json(nullptr), nlohmann::json::array(),
                                       nlohmann::json("x"), nlohmann::json{{"size", 1}, {"options", "x"}, {"items", 1}}}) {
      // Calls the body directly, past call_operation's object guard; the answer is never examined,
      // only the absence of a thrown exception.
      auto out = std::make_shared<std::optional<Answer>>();
      PluginCall c{op, "main", args, Responder([out](bool ok, const nlohmann::json& v) { *out = Answer{ok, v}; })};
      EXPECT_NO_THROW(body(c)) << op << " with " << args.dump();
    }
  }
}

TEST_F(MalformedCalls, ThrowingOperationRejectsWithItsText) {
  // A std::exception's text is appended to the failure message.
  app_->registry().add("test:throws", [](PluginCall&) { throw std::runtime_error("broken"); });
  // A thrown value that is not a std::exception gives the message without any text.
  app_->registry().add("test:throws_other", [](PluginCall&) { throw 1; });
  EXPECT_EQ(call("test:throws", nlohmann::json::object())->value, "command test:throws failed: broken");
  EXPECT_EQ(call("test:throws_other", nlohmann::json::object())->value, "command test:throws_other failed");
  // An unregistered name answers with a not-found message, which starts with a capital C.
  EXPECT_EQ(call("test:nothing", nlohmann::json::object())->value, "Command test:nothing not found");
}

TEST_F(MalformedCalls, WindowStateOperationsAreRegistered) {
  EXPECT_EQ(call("window-state:filename", nlohmann::json::object())->value, ".window-state.json");
  EXPECT_TRUE(call("window-state:save_window_state", {{"flags", 1}})->ok);
  // An unknown window label is reported by name rather than silently ignored.
  EXPECT_EQ(call("window-state:restore_state", {{"label", "nowhere"}, {"flags", 1}})->value, "window not found: nowhere");
}

}  // namespace
}  // namespace lanvora::framework
