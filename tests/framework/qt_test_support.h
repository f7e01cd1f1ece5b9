#pragma once
// The one Qt application of a test program, on the offscreen platform.
#include <QApplication>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace lanvora::framework::testing {

// Starts it on first use; it is kept to the end of the process, since destroying it during exit
// races Qt's own clean-up.
inline void start_qt_application() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "qt_ops_tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

// How an operation answered.
struct Answer {
  bool ok = false;
  nlohmann::json value;
};

}  // namespace lanvora::framework::testing
