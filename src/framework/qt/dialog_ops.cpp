// The dialog plug-in: file choosers and message boxes over the calling window. Each dialog opens
// without a nested event loop and answers when it is closed, so the other windows and calls go
// on meanwhile. A path picked in `open` joins the file-system and asset scopes for the run.
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "framework/acl/acl.h"
#include "framework/qt/app_impl.h"
#include "framework/qt/operations.h"
#include "framework/qt/web_window.h"

namespace lanvora::framework {
namespace {

// "Name (*.png *.jpg)" for each { name, extensions }: the name filters of QFileDialog.
QStringList name_filters(const nlohmann::json& filters) {
  QStringList out;
  if (!filters.is_array()) return out;
  for (const auto& f : filters) {
    QString name = QString::fromStdString(arg_string(f, "name").value_or(""));
    // Brackets and ";;" would end the filter early.
    name.remove('(').remove(')').replace(";;", ";");
    QStringList patterns;
    auto exts = f.is_object() ? f.find("extensions") : f.end();
    if (exts != f.end() && exts->is_array())
      for (const auto& e : *exts) {
        if (!e.is_string()) continue;
        QString ext = QString::fromStdString(e.get<std::string>()).trimmed();
        while (ext.startsWith('.')) ext.remove(0, 1);
        if (ext.isEmpty() || ext.contains(' ') || ext.contains(')') || ext.contains(';')) continue;
        patterns << (ext == "*" ? QStringLiteral("*") : "*." + ext);
      }
    if (patterns.isEmpty()) continue;
    out << (name.trimmed().isEmpty() ? patterns.join(' ') : name.trimmed() + " (" + patterns.join(' ') + ")");
  }
  return out;
}

QFileDialog* file_dialog(AppImpl& app, const PluginCall& c) {
  auto* d = new QFileDialog(app.find(c.window_label));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowModality(Qt::WindowModal);
  if (auto title = arg_string(c.args, "title")) d->setWindowTitle(QString::fromStdString(*title));
  const QStringList filters = name_filters(arg_value(c.args, "filters"));
  if (!filters.isEmpty()) d->setNameFilters(filters);
  if (auto path = arg_string(c.args, "defaultPath"); path && !path->empty()) {
    const QString p = QString::fromStdString(*path);
    if (QFileInfo(p).isDir()) d->setDirectory(p);
    else d->selectFile(p);
  }
  return d;
}

std::string native(const QString& path) { return QFileInfo(path).absoluteFilePath().toStdString(); }

QMessageBox* message_box(AppImpl& app, const PluginCall& c) {
  auto* box = new QMessageBox(app.find(c.window_label));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  // The text may hold names and paths from elsewhere: shown as written, and it can be copied.
  box->setTextFormat(Qt::PlainText);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->setText(QString::fromStdString(arg_string(c.args, "message").value_or("")));
  if (auto title = arg_string(c.args, "title")) box->setWindowTitle(QString::fromStdString(*title));
  const std::string kind = arg_string(c.args, "kind").value_or("info");
  box->setIcon(kind == "error" ? QMessageBox::Critical : kind == "warning" ? QMessageBox::Warning
                                                                            : QMessageBox::Information);
  return box;
}

// A yes/no box: answers whether the accepting button was pressed (Escape and the close button
// count as the other one).
void ask(AppImpl& app, PluginCall& c, QMessageBox::StandardButton yes, QMessageBox::StandardButton no) {
  QMessageBox* box = message_box(app, c);
  box->setStandardButtons(yes | no);
  box->setDefaultButton(yes);
  box->setEscapeButton(no);
  if (auto label = arg_string(c.args, "okLabel")) box->button(yes)->setText(QString::fromStdString(*label));
  if (auto label = arg_string(c.args, "cancelLabel")) box->button(no)->setText(QString::fromStdString(*label));
  Responder r = c.responder;
  QAbstractButton* accept = box->button(yes);
  QObject::connect(box, &QMessageBox::finished, box, [r, box, accept](int) { r.resolve(box->clickedButton() == accept); });
  box->open();
}

}  // namespace

void register_dialog_operations(AppImpl& app) {
  // { filters: [{ name, extensions }], multiple, directory, title, defaultPath } -> a path, a list
  // of paths (multiple), or null when cancelled.
  app.registry().add("dialog:open", [&app](PluginCall& c) {
    const bool multiple = arg_bool(c.args, "multiple").value_or(false);
    const bool directory = arg_bool(c.args, "directory").value_or(false);
    QFileDialog* d = file_dialog(app, c);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    if (directory) {
      d->setFileMode(QFileDialog::Directory);
      d->setOption(QFileDialog::ShowDirsOnly);
    } else {
      d->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    Responder r = c.responder;
    QObject::connect(d, &QFileDialog::finished, d, [r, d, multiple](int result) {
      const QStringList picked = result == QDialog::Accepted ? d->selectedFiles() : QStringList();
      if (picked.isEmpty()) return r.resolve(nullptr);
      nlohmann::json paths = nlohmann::json::array();
      for (const QString& p : picked) {
        const std::string path = native(p);
        acl::allow_path_at_runtime(path);
        paths.push_back(path);
      }
      r.resolve(multiple ? paths : paths[0]);
    });
    d->open();
  });

  // { filters, title, defaultPath } -> the chosen path or null. Saving adds nothing to the scopes.
  app.registry().add("dialog:save", [&app](PluginCall& c) {
    QFileDialog* d = file_dialog(app, c);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    Responder r = c.responder;
    QObject::connect(d, &QFileDialog::finished, d, [r, d](int result) {
      const QStringList picked = result == QDialog::Accepted ? d->selectedFiles() : QStringList();
      if (picked.isEmpty()) return r.resolve(nullptr);
      r.resolve(native(picked.front()));
    });
    d->open();
  });

  // { message, title?, kind?: "info" | "warning" | "error", okLabel? } -> null once closed.
  app.registry().add("dialog:message", [&app](PluginCall& c) {
    QMessageBox* box = message_box(app, c);
    box->setStandardButtons(QMessageBox::Ok);
    if (auto label = arg_string(c.args, "okLabel")) box->button(QMessageBox::Ok)->setText(QString::fromStdString(*label));
    Responder r = c.responder;
    QObject::connect(box, &QMessageBox::finished, box, [r](int) { r.resolve(nullptr); });
    box->open();
  });
  app.registry().add("dialog:ask", [&app](PluginCall& c) { ask(app, c, QMessageBox::Yes, QMessageBox::No); });
  app.registry().add("dialog:confirm", [&app](PluginCall& c) { ask(app, c, QMessageBox::Ok, QMessageBox::Cancel); });
}

}  // namespace lanvora::framework
