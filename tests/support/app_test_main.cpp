#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "app/windows/desktop_hooks.h"

// The main of the test programs that drive the program's windows: one
// application for all tests, on the offscreen platform unless the caller
// chose another, with the warnings shown as the program shows them.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // The warnings show as the program shows them.
  vellico::data::setWarningBoxHook(vellico::app::showWarningBox);
  return RUN_ALL_TESTS();
}
