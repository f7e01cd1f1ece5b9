// The clipboard plug-in: plain text on the system clipboard.
#include <QClipboard>
#include <QGuiApplication>

#include "framework/qt/app_impl.h"
#include "framework/qt/operations.h"

namespace lanvora::framework {

// Registers three commands on the system clipboard, each answering before it returns.
void register_clipboard_operations(AppImpl& app) {
  app.registry().add("clipboard:write_text", [](PluginCall& c) {
    auto text = arg_string(c.args, "text");
    // When `text` is absent or not a string, the call is rejected and the clipboard is left
    // unchanged.
    if (!text) return c.responder.reject("invalid args `text` for command `clipboard:write_text`");
    QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
    c.responder.resolve(nullptr);
  });
  app.registry().add("clipboard:read_text", [](PluginCall& c) {
    // Resolves to an empty string when the clipboard holds no text.
    c.responder.resolve(QGuiApplication::clipboard()->text().toStdString());
  });
  app.registry().add("clipboard:clear", [](PluginCall& c) {
    QGuiApplication::clipboard()->clear();
    c.responder.resolve(nullptr);
  });
}

}  // namespace lanvora::framework
