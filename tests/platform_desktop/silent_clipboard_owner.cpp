// Takes the clipboard with the text given as its argument and then stops
// answering, like a hung program: readers get no reply from it at all.
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) return 2;
  QApplication::clipboard()->setText(QString::fromLocal8Bit(argv[1]), QClipboard::Clipboard);
  QElapsedTimer waited;
  waited.start();
  while (!QApplication::clipboard()->ownsClipboard() && waited.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  std::printf("owner\n");
  std::fflush(stdout);
  for (;;) ::pause();  // no event loop: selection requests go unanswered
}
