#pragma once
#include <QColor>
#include <QPoint>
#include <QStringList>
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
  // Asked before a close goes ahead; answering false keeps the window open.
  void set_close_guard(std::function<bool()> guard) { close_guard_ = std::move(guard); }
  // The file that keeps the page's background between runs: applied now, when one is kept, and
  // written by remember_background().
  void keep_background_in(std::string path);
  // Whether the view's first document has finished loading.
  bool loaded() const { return loaded_; }
  // Stores the page's current opaque background, if it has one and a file keeps it.
  void remember_background();

 Q_SIGNALS:
  void closing(const std::string& label);
  // Local files dropped on the window (absolute paths), at a point of the view.
  void files_dropped(QStringList paths, QPoint at);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::string label_;
  std::string parent_label_;
  IpcBridge* bridge_;
  QWebEngineView* view_;
  QWebChannel* channel_;
  std::function<bool()> close_guard_;
  std::string background_file_;
  bool loaded_ = false;
};

// "lanvora://localhost/<url>" for an address inside the embedded interface.
QString app_url(const std::string& url);

}  // namespace lanvora::framework
