// The toolkit's own file dialog reads Chinese once its translations are loaded.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include "framework/qt/translations.h"
#include "qt_test_support.h"

namespace lanvora::framework {
namespace {

TEST(ToolkitTranslations, FileDialogButtonsReadChinese) {
  testing::start_qt_application();
  // Loaded before the dialog is made, so its buttons take the translated texts when they are
  // built.
  load_toolkit_translations(*qApp);

  QFileDialog dialog;
  // Non-native, so the buttons exist as widgets the test can read.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  auto* box = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  QStringList texts;
  for (auto* b : box->buttons()) texts << b->text();
  EXPECT_EQ(texts.size(), 2);
  // Either form of the open button is accepted, with or without its mnemonic.
  EXPECT_TRUE(texts.contains(QString::fromUtf8("打开(&O)")) || texts.contains(QString::fromUtf8("打开")))
      << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("取消"))) << texts.join('|').toStdString();
}

}  // namespace
}  // namespace lanvora::framework
