#include "ui/event_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace vellico::ui {
namespace {

// What the process knows about QCoreApplication::exit().
struct ExitWatch {
  QPointer<QCoreApplication> application;  // the one watched; tests make several
  bool suspected = false;                  // it may have been called since the last checking wait
  bool seen = false;                       // a checking wait returned -1: every later exec() does
};

ExitWatch& exitWatch() {
  static ExitWatch watch;
  return watch;
}

class QuitEventWatcher : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
      exitWatch().suspected = true;
    }
    return false;
  }
};

void watchApplication() {
  QCoreApplication* application = QCoreApplication::instance();
  ExitWatch& watch = exitWatch();
  if (application == nullptr || watch.application == application) return;
  watch = {};
  watch.application = application;
  application->installEventFilter(new QuitEventWatcher(application));
  // Qt 6.5 and later announce exit() itself this way.
  QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                   [] { exitWatch().suspected = true; });
}

}  // namespace

EventWait::EventWait() = default;

int EventWait::wait(const std::function<bool()>& done, bool ticking) {
  watchApplication();
  ExitWatch& watch = exitWatch();
  const auto now = std::chrono::steady_clock::now();
  if (!ticking || watch.suspected || watch.seen || now - last_check_ >= kCheckInterval) {
    last_check_ = now;
    return checkingWait(done);
  }
  // A new loop drops the Quit events posted before it runs.
  QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
  while (!done() && !watch.suspected) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::EventLoopExec);
  }
  return done() ? 0 : checkingWait(done);
}

int EventWait::checkingWait(const std::function<bool()>& done) {
  ExitWatch& watch = exitWatch();
  watch.suspected = false;
  in_loop_ = true;
  const int ended = loop_.exec();
  in_loop_ = false;
  if (ended == -1) {
    watch.seen = true;
  } else if (!done()) {
    // Told to exit while it ran, the loop returns exit()'s code instead.
    watch.suspected = true;
  }
  return ended;
}

void EventWait::interrupt() {
  if (in_loop_) loop_.quit();
}

}  // namespace vellico::ui
