// Takes the clipboard with a text, for the test under X. Modes:
//   silent <text>  then stops answering, like a hung program: readers get no
//                  reply from it at all
//   secret <text>  offers the text marked as a password manager's secret and
//                  keeps answering
// Prints "owner" once it holds the clipboard.
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 3) return 2;
  const bool silent = std::strcmp(argv[1], "silent") == 0;
  if (!silent && std::strcmp(argv[1], "secret") != 0) return 2;
  auto* data = new QMimeData;
  data->setText(QString::fromLocal8Bit(argv[2]));
  if (!silent) data->setData("x-kde-passwordManagerHint", "secret");
  QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
  QElapsedTimer waited;
  waited.start();
  while (!QApplication::clipboard()->ownsClipboard() && waited.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  std::printf("owner\n");
  std::fflush(stdout);
  if (!silent) return application.exec();
  for (;;) ::pause();  // no event loop: selection requests go unanswered
}
