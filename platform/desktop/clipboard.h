// The desktop's clipboard (the CLIPBOARD selection) as the program watches
// it: its text, and a signal whenever it changes. The program only reads it
// and never empties it.
//
// The text is empty when the clipboard holds no text, when its owner marks
// it as a secret (MIME type "x-kde-passwordManagerHint" with the value
// "secret", set by password managers), and when the owner does not answer
// (Qt gives up on a silent owner after its own time-out).
#pragma once

#include <QObject>
#include <QString>

namespace vellico::platform {

class Clipboard : public QObject {
  Q_OBJECT

 public:
  // Cheap enough for a check at every timer tick.
  virtual QString text() = 0;

 signals:
  void changed();
};

// The application's clipboard through QClipboard. The text is read once
// after each change and kept, so that a check 100 times a second costs no
// round trip to the display server.
class QtClipboard : public Clipboard {
  Q_OBJECT

 public:
  // REQUIRES: a QGuiApplication exists; GUI thread.
  QtClipboard();
  QString text() override;

 private:
  QString text_;
  bool valid_ = false;
};

// The clipboard the program watches: the Qt one unless a test put another
// in its place. REQUIRES: as QtClipboard, for the Qt one.
Clipboard& desktopClipboard();

// Puts `clipboard` in the Qt one's place (nullptr: the Qt one again);
// returns the one it replaces, or nullptr for the Qt one.
Clipboard* replaceDesktopClipboard(Clipboard* clipboard);

}  // namespace vellico::platform
