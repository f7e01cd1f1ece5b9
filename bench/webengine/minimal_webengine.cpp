// The reference of the whole-program benchmarks: the least a QtWebEngine program does to show one
// page, with the launcher's Chromium flags. With --echo the page also gets a web-channel object
// `ipc` whose invoke(id, name, args, bytes) answers at once, the call shape of the launcher's
// bridge without any of its work.
#include <QApplication>
#include <QFile>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "framework/qt/chromium_flags.h"

class Echo : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE QString invoke(int, const QString&, const QString&, bool) { return answer_; }

 private:
  const QString answer_ = QStringLiteral("t[\"/opt/lanvora-game/lanvora-game\",\"/opt/lanvora-game\"]");
};

namespace {

constexpr const char* kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>reference</title>
<style>html,body{margin:0;background:#fff;font-family:sans-serif}</style></head>
<body><h1>reference page</h1><p>One page, nothing else.</p></body></html>)";

}  // namespace

int main(int argc, char** argv) {
  const bool echo = argc > 1 && std::strcmp(argv[1], "--echo") == 0;
  lanvora::framework::prepare_web_engine_environment();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineView view;
  QWebChannel channel;
  Echo object;
  if (echo) {
    QFile js(":/qtwebchannel/qwebchannel.js");
    js.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setSourceCode(QString::fromUtf8(js.readAll()) +
                         "\nnew QWebChannel(qt.webChannelTransport, function (c) { window.echo = c.objects.ipc; });");
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    view.page()->scripts().insert(script);
    channel.registerObject(QStringLiteral("ipc"), &object);
    view.page()->setWebChannel(&channel);
  }
  view.resize(800, 600);
  view.setHtml(QString::fromUtf8(kPage), QUrl(QStringLiteral("https://reference.invalid/")));
  view.show();
  return app.exec();
}

#include "minimal_webengine.moc"
