// A program whose session ends, for the session-end tests: by SIGTERM with or
// without a window procedure of its own, or by the session manager's quit
// order (Qt's Quit event). Exit codes: 22 when its procedure saw 17 and then
// 22, 1 when it was never told, 2 on misuse.
// Usage: session_end_child procedure|none|quit
#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cstring>

#include "platform/desktop/session_end.h"
#include "platform/desktop/window_handle.h"
#include "platform/desktop/window_procedure.h"

namespace vp = vellico::platform;

namespace {

bool queried = false;
int exitCode = 0;

vp::LRESULT procedure(vp::HWND, vp::UINT message, vp::WPARAM wParam, vp::LPARAM) {
  if (message == vp::kWmQueryEndSession) {
    queried = true;
    return 1;
  }
  if (message == vp::kWmEndSession && queried && wParam == 1) exitCode = 22;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QApplication application(argc, argv);
  QWidget window;
  const bool byQuit = std::strcmp(argv[1], "quit") == 0;
  if (byQuit || std::strcmp(argv[1], "procedure") == 0) {
    vp::SetWindowLongA(vp::windowHandle(&window), vp::GWL_WNDPROC, &procedure);
  } else if (std::strcmp(argv[1], "none") != 0) {
    return 2;
  }
  if (!vp::installSessionEndHandling()) return 2;
  if (byQuit) {
    QEvent quit(QEvent::Quit);
    QApplication::sendEvent(&application, &quit);
    return exitCode == 0 ? 1 : exitCode;  // told at once, inside the order
  }
  ::raise(SIGTERM);
  QElapsedTimer waited;
  waited.start();
  while (exitCode == 0 && waited.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return exitCode == 0 ? 1 : exitCode;
}
