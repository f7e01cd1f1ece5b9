#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace lanvora::framework {

// The object each page reaches through the web channel. Calls arrive with their arguments as
// JSON text (so integers, u64 values and floats stay apart); answers and events go back as
// JSON text as well.
class IpcBridge : public QObject {
  Q_OBJECT
 public:
  using InvokeFn = std::function<void(IpcBridge*, int id, const std::string& name, const std::string& args, bool bytes)>;
  IpcBridge(std::string label, InvokeFn invoke, QObject* parent = nullptr)
      : QObject(parent), label_(std::move(label)), invoke_(std::move(invoke)) {}

  const std::string& label() const { return label_; }

  Q_INVOKABLE void invoke(int id, const QString& name, const QString& args, bool bytes) {
    invoke_(this, id, name.toStdString(), args.toStdString(), bytes);
  }
  // Called by each new document of the page as its bridge comes up (a load, a reload, a page
  // brought back after its renderer ended): what the old document listened for is gone.
  Q_INVOKABLE void documentStarted() {
    if (document_started_) document_started_(this);
  }
  void on_document_started(std::function<void(IpcBridge*)> fn) { document_started_ = std::move(fn); }

 Q_SIGNALS:
  void response(int id, bool ok, const QString& json);
  void event(const QString& name, const QString& payload);

 private:
  std::string label_;
  InvokeFn invoke_;
  std::function<void(IpcBridge*)> document_started_;
};

}  // namespace lanvora::framework
