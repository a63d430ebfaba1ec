#include "platform/desktop/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>

namespace vellico::platform {

namespace {

int signalPipe[2] = {-1, -1};
// Goes with the application object it was made for (tests make several).
QPointer<SessionEnd> installed;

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

bool listened(SessionEnd* end) {
  return end->isListenedTo();
}

// Sees the session manager's quit order before Qt acts on it.
class QuitWatcher : public QObject {
 public:
  explicit QuitWatcher(SessionEnd* end) : QObject(end), end_(end) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit ||
        !listened(end_)) {
      return false;
    }
    emit end_->endRequested();
    return true;
  }

 private:
  SessionEnd* end_;
};

}  // namespace

SessionEnd* installSessionEndHandling() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr) return nullptr;
  if (installed) return installed;
  if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  auto* end = new SessionEnd;
  end->setParent(application);
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, end);
  QObject::connect(notifier, &QSocketNotifier::activated, end, [end] {
    drainSignalPipe();
    if (!listened(end)) {
      // Nothing in the program listens for the end of the session: the
      // signal does what it would have done without this handler.
      ::signal(SIGTERM, SIG_DFL);
      ::raise(SIGTERM);
      return;
    }
    emit end->endRequested();
  });
  application->installEventFilter(new QuitWatcher(end));
  struct sigaction action = {};
  action.sa_handler = &onTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (::sigaction(SIGTERM, &action, nullptr) != 0) {
    delete end;
    return nullptr;
  }
  installed = end;
  return end;
}

}  // namespace vellico::platform
