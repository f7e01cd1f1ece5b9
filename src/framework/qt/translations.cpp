/*
 * Installs the toolkit's Chinese catalogues for its base and web engine texts from the installed
 * translations folder.
 */
#include "framework/qt/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace lanvora::framework {

void load_toolkit_translations(QCoreApplication& app) {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* name : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QString::fromLatin1(name), dir)) {
      app.installTranslator(translator);
    } else {
      // A catalogue that fails to load is deleted here instead of staying parented to the
      // application.
      delete translator;
    }
  }
}

}  // namespace lanvora::framework
