#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/windows/desktop_hooks.h"

// Under LeakSanitizer: fontconfig keeps a cache that a process ending in
// exit() (a halt, in the death tests) never frees.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so";
}

// One application for all tests, headless. Death tests start the test
// program afresh rather than forking a process that runs Qt.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QApplication app(argc, argv);
  // The warnings show as the program shows them.
  vellico::data::setWarningBoxHook(vellico::app::showWarningBox);
  return RUN_ALL_TESTS();
}
