#include "platform/desktop/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <vector>

#include "platform/desktop/window_procedure.h"

namespace vellico::platform {

namespace {

int signalPipe[2] = {-1, -1};
// Both go with the application object they were made for.
QPointer<QSocketNotifier> signalNotifier;
QPointer<QGuiApplication> connectedApplication;

void onTerminateSignal(int) {
  const int savedErrno = errno;
  const char byte = 1;
  // Nothing to do when the pipe is full: a delivery is already pending.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = savedErrno;
}

void drainSignalPipe() {
  char buffer[64];
  while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool installSignalPipe() {
  if (signalNotifier) return true;
  if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  signalNotifier = notifier;
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    drainSignalPipe();
    if (windowsWithProcedures().empty()) {
      // Nothing in the program listens for the end of the session: the
      // signal does what it would have done without this handler.
      ::signal(SIGTERM, SIG_DFL);
      ::raise(SIGTERM);
      return;
    }
    deliverSessionEnd();
  });
  struct sigaction action = {};
  action.sa_handler = &onTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// Asks every window; true when none refused.
bool querySessionEnd(const std::vector<HWND>& windows) {
  bool mayEnd = true;
  for (HWND window : windows) {
    if (sendWindowMessage(window, kWmQueryEndSession, 0, 0) == 0) mayEnd = false;
  }
  return mayEnd;
}

void announceSessionEnd(const std::vector<HWND>& windows, bool ending) {
  for (HWND window : windows) sendWindowMessage(window, kWmEndSession, ending ? 1 : 0, 0);
}

// True between a commit request that every window agreed to and the end.
bool sessionEndAgreed = false;

// Sees the session manager's quit order before Qt acts on it.
class QuitWatcher : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
      const std::vector<HWND> windows = windowsWithProcedures();
      if (!sessionEndAgreed) querySessionEnd(windows);
      sessionEndAgreed = false;
      announceSessionEnd(windows, true);
    }
    return false;
  }
};

}  // namespace

bool deliverSessionEnd() {
  const std::vector<HWND> windows = windowsWithProcedures();
  const bool mayEnd = querySessionEnd(windows);
  announceSessionEnd(windows, mayEnd);
  return mayEnd;
}

bool installSessionEndHandling() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr) return false;
  if (connectedApplication != application) {
    connectedApplication = application;
    QObject::connect(application, &QGuiApplication::commitDataRequest, application,
                     [](QSessionManager& manager) {
                       const std::vector<HWND> windows = windowsWithProcedures();
                       if (windows.empty()) return;
                       sessionEndAgreed = querySessionEnd(windows);
                       if (!sessionEndAgreed && manager.allowsInteraction()) manager.cancel();
                     });
    application->installEventFilter(new QuitWatcher(application));
  }
  return installSignalPipe();
}

}  // namespace vellico::platform
