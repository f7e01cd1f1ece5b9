#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>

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

  // Answers the call's outcome when it was settled during the call ("t" or "f", then the JSON
  // text), so the page gets it with the method's own reply; "" when it comes later, through
  // `response`.
  Q_INVOKABLE QString invoke(int id, const QString& name, const QString& args, bool bytes) {
    // A call made from a nested event loop inside another one keeps the outer call's state apart.
    const int outer = std::exchange(current_, id);
    QString outer_answer = std::exchange(immediate_, QString());
    invoke_(this, id, name.toStdString(), args.toStdString(), bytes);
    current_ = outer;
    return std::exchange(immediate_, std::move(outer_answer));
  }
  // On the bridge's thread: keeps the answer of the call now running for its reply. False when
  // `id` is not that call (the answer then goes through `response`).
  bool answer_now(int id, bool ok, const QString& json) {
    if (id != current_ || !immediate_.isEmpty()) return false;
    immediate_ = (ok ? QStringLiteral("t") : QStringLiteral("f")) + json;
    return true;
  }
  // Called by each new document of the page as its bridge comes up (a load, a reload, a page
  // brought back after its renderer ended): what the old document listened for is gone.
  Q_INVOKABLE void documentStarted() {
    heard_.clear();
    if (document_started_) document_started_(this);
  }
  // The page has its first handler of `name` / has dropped its last one. Only events the page
  // has a handler for are sent to it.
  Q_INVOKABLE void hear(const QString& name) { heard_.insert(name.toStdString()); }
  Q_INVOKABLE void unhear(const QString& name) { heard_.erase(name.toStdString()); }
  bool hears(const std::string& name) const { return heard_.count(name) != 0; }
  void on_document_started(std::function<void(IpcBridge*)> fn) { document_started_ = std::move(fn); }

 Q_SIGNALS:
  void response(int id, bool ok, const QString& json);
  void event(const QString& name, const QString& payload);

 private:
  std::string label_;
  InvokeFn invoke_;
  std::function<void(IpcBridge*)> document_started_;
  std::unordered_set<std::string> heard_;
  int current_ = 0;  // the id of the call being made; 0 between calls
  QString immediate_;
};

}  // namespace lanvora::framework
