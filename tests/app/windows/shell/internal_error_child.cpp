// A program that meets the store's internal-error report with the
// program's hooks installed, for tests: the box it shows is answered and
// described on stdout ("caption|text"), and the store then ends it.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "app/windows/desktop_hooks.h"
#include "platform/desktop/ansi_text.h"
#include "store/internal_error.h"
#include "ui/interaction_hooks.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  vellico::app::installDesktopHooks();
  vellico::ui::setWaitingHook([](const vellico::ui::WaitingPoint& point) {
    if (point.kind != vellico::ui::Waiting::MessageBox) return;
    auto* box = static_cast<QMessageBox*>(point.widget);
    std::printf("%s|%s\n", vellico::platform::qStringToAnsi(box->windowTitle()).c_str(),
                vellico::platform::qStringToAnsi(box->text()).c_str());
    std::fflush(stdout);
    QTimer::singleShot(0, box, [box] { box->buttons().front()->click(); });
  });
  vellico::store::internalError(41);
}
