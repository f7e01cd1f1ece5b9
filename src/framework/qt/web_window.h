#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "framework/app_config.h"

class QWebEngineView;
class QWebEngineProfile;
class QWebChannel;

namespace lanvora::framework {

class IpcBridge;

// A top-level window holding one web view of the interface, known by its label.
class WebWindow : public QWidget {
  Q_OBJECT
 public:
  WebWindow(const WindowConfig& config, QWebEngineProfile* profile, IpcBridge* bridge, QWidget* parent = nullptr);

  const std::string& label() const { return label_; }
  IpcBridge* bridge() const { return bridge_; }
  QWebEngineView* view() const { return view_; }
  const std::string& parent_label() const { return parent_label_; }

 Q_SIGNALS:
  void closing(const std::string& label);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::string label_;
  std::string parent_label_;
  IpcBridge* bridge_;
  QWebEngineView* view_;
  QWebChannel* channel_;
};

// "lanvora://localhost/<url>" for an address inside the embedded interface.
QString app_url(const std::string& url);

}  // namespace lanvora::framework
