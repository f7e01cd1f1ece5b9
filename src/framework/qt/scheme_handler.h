#pragma once
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <optional>
#include <string>

#include "framework/app_config.h"

namespace lanvora::framework {

// Answers the requests of one custom scheme from a function of the URL path (no query, no
// fragment; percent-decoded unless `encoded_path`). Nothing from the function fails the request
// as not found.
class SchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using Serve = std::function<std::optional<ServedFile>(const std::string& path)>;
  SchemeHandler(Serve serve, bool encoded_path, QObject* parent = nullptr)
      : QWebEngineUrlSchemeHandler(parent), serve_(std::move(serve)), encoded_path_(encoded_path) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  Serve serve_;
  bool encoded_path_;
};

// Registers the program's schemes; must run before the application object exists.
void register_schemes();

}  // namespace lanvora::framework
