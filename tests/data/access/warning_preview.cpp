// One warning of the catalogue in its box, to look at:
//   tools/screenshot.sh -w "File Access Error" w30.png <build>/tests/data/access/warning_preview 30
//   FOLDER
// The error shown is Access Denied (5).
#include <QApplication>
#include <cstdlib>

#include "app/windows/desktop_hooks.h"
#include "data/standard_warning.h"
#include "runtime/error_state.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vellico::data::setWarningBoxHook(vellico::app::showWarningBox);
  if (argc < 2) return 2;
  vellico::runtime::errorState().post(5);
  vellico::data::standardWarning(std::atoi(argv[1]), argc > 2 ? argv[2] : "",
                                 argc > 3 ? argv[3] : "", argc > 4 ? argv[4] : "");
  return 0;
}
