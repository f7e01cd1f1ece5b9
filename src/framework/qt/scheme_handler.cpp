/*
 * Serves custom-scheme requests from a path-to-file function and declares the program's two
 * schemes to the web engine.
 */
#include "framework/qt/scheme_handler.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "framework/application.h"

namespace lanvora::framework {

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  // Only GET is served; every other method is denied without calling the serve function.
  if (job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const std::string path =
      job->requestUrl().path(encoded_path_ ? QUrl::FullyEncoded : QUrl::FullyDecoded).toStdString();
  auto file = serve_(path);
  if (!file) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The buffer is a child of the job, so it lives while the engine reads the reply; the bytes are
  // copied, so the served file need not outlive the call.
  auto* buffer = new QBuffer(job);
  buffer->setData(QByteArray(file->bytes.data(), static_cast<qsizetype>(file->bytes.size())));
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(file->mime), buffer);
}

void register_schemes() {
  QWebEngineUrlScheme app(kAppScheme);
  // Host syntax means the scheme's URLs carry a host before the path.
  app.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Of the two schemes only the app scheme may also load local content; the asset scheme gets only
  // the secure and CORS flags.
  app.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
               QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(app);

  QWebEngineUrlScheme asset(kAssetScheme);
  asset.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  asset.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(asset);
}

}  // namespace lanvora::framework
