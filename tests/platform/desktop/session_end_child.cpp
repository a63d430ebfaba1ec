// A program whose session ends, for the session-end tests: by SIGTERM with or
// without a receiver of the end, or by the session manager's quit order
// (Qt's Quit event). Exit codes: 22 when the receiver was told once, 1 when
// it was never told, 2 on misuse.
// Usage: session_end_child listened|none|quit
#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstring>

#include "platform/desktop/session_end.h"

namespace vp = vellico::platform;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QApplication application(argc, argv);
  const bool byQuit = std::strcmp(argv[1], "quit") == 0;
  const bool listened = byQuit || std::strcmp(argv[1], "listened") == 0;
  if (!listened && std::strcmp(argv[1], "none") != 0) return 2;
  vp::SessionEnd* end = vp::installSessionEndHandling();
  if (end == nullptr) return 2;
  int told = 0;
  if (listened) QObject::connect(end, &vp::SessionEnd::endRequested, [&told] { ++told; });
  if (byQuit) {
    QEvent quit(QEvent::Quit);
    QApplication::sendEvent(&application, &quit);
    return told == 1 ? 22 : 1;  // told at once, inside the order
  }
  ::raise(SIGTERM);
  QElapsedTimer waited;
  waited.start();
  while (told == 0 && waited.elapsed() < 60000) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return told == 1 ? 22 : 1;
}
