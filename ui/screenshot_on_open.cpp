#include "ui/screenshot_on_open.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace vellico::ui {
namespace {

QString setting(const char* name) {
  return QString::fromLocal8Bit(qgetenv(name));
}

void saveAndEnd(QWidget* window, const QString& file) {
  QPixmap picture;
  // The screen's copy shows the window manager's frame as well; platforms
  // without a screen to copy from get the window's own drawing.
  QScreen* screen = window->screen();
  if (screen != nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) {
    QRect frame = window->frameGeometry();
    picture = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  }
  if (picture.isNull()) picture = window->grab();
  bool saved = !picture.isNull() && picture.save(file, "PNG");
  std::fprintf(stderr, saved ? "saved %s\n" : "could not save %s\n",
               file.toLocal8Bit().constData());
  std::fflush(stderr);
  // The program's own loops are nested inside each other; ending the
  // process here is the one way out that does not depend on them.
  std::_Exit(saved ? 0 : 1);
}

}  // namespace

void screenshotOnOpen(QWidget* window) {
  static bool taken = false;
  QString file = setting("VELLICO_SCREENSHOT_PNG");
  if (taken || file.isEmpty()) return;
  QString wanted = setting("VELLICO_SCREENSHOT_WINDOW");
  if (!wanted.isEmpty() && wanted != QLatin1String("*") && wanted != window->windowTitle()) {
    return;
  }
  taken = true;
  bool ok = false;
  int delay = setting("VELLICO_SCREENSHOT_DELAY_MS").toInt(&ok);
  if (!ok || delay < 0) delay = 700;
  QPointer<QWidget> target = window;
  QTimer::singleShot(delay, [target, file] {
    if (target.isNull()) {
      std::fprintf(stderr, "the window closed before its picture was taken\n");
      std::_Exit(1);
    }
    saveAndEnd(target, file);
  });
}

}  // namespace vellico::ui
