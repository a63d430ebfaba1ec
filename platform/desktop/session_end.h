// The end of the desktop session, as one signal.
//
// endRequested() comes for the session manager's order to quit (Qt's Quit
// event on the application) and for SIGTERM, which desktops and init
// systems send before they kill what is left. The session manager's request
// to save (Qt's commitDataRequest) needs nothing: every change is stored
// when it is made. When nothing is connected to endRequested(), SIGTERM ends
// the process as it would without a handler, and the quit order is left to
// Qt.
//
// SIGTERM is caught through a self-pipe: the handler only writes one byte;
// the signal is emitted later from the event loop, on the GUI thread.
#pragma once

#include <QMetaMethod>
#include <QObject>

namespace vellico::platform {

class SessionEnd : public QObject {
  Q_OBJECT

 public:
  // True when something receives endRequested().
  bool isListenedTo() const {
    return isSignalConnected(QMetaMethod::fromSignal(&SessionEnd::endRequested));
  }

 signals:
  void endRequested();
};

// REQUIRES: a QGuiApplication exists; GUI thread. The application's one
// session end, made on the first call; nullptr without a QGuiApplication or
// when the signal pipe cannot be set up.
SessionEnd* installSessionEndHandling();

}  // namespace vellico::platform
