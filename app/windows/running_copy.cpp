#include "app/windows/running_copy.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cstdlib>
#include <utility>

#include "app/windows/runtime_folder.h"

namespace vellico::app {
namespace {

// How long a later start tries to reach a first copy that is still starting.
constexpr int kAnswerWaitMs = 10000;

// The display this copy shows on: X11's, else Wayland's.
QByteArray displayName() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

// The meeting place of the copies of this display and data folder.
QString meetingName(const QString& folder) {
  QCryptographicHash key(QCryptographicHash::Sha256);
  key.addData(displayName());
  key.addData(QByteArrayView("\n", 1));
  key.addData(QDir::current().canonicalPath().toUtf8());
  return folder + QStringLiteral("/vellico-") + QString::fromLatin1(key.result().toHex().left(24));
}

bool askForward(const QString& name) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kAnswerWaitMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(1000)) {
      socket.write("forward\n");
      const bool sent = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      if (sent) return true;
    }
    // The first copy may hold the lock and not listen yet.
    QThread::msleep(100);
  }
  return false;
}

}  // namespace

CopyStart startAsTheDesktopCopy(std::function<void()> comeForward) {
  const QString folder = runtimeFolder();
  if (folder.isEmpty()) return CopyStart::kFirst;
  const QString name = meetingName(folder);
  const QByteArray lockPath = (name + QStringLiteral(".lock")).toLocal8Bit();
  // Held, never closed, for the life of the process: the kernel lets go of
  // it however the process ends.
  const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return CopyStart::kFirst;
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    return askForward(name) ? CopyStart::kAskedForward : CopyStart::kOtherSilent;
  }
  // A socket left by a copy that ended without closing it is no one's.
  QLocalServer::removeServer(name);
  auto* server = new QLocalServer(QCoreApplication::instance());
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(name)) return CopyStart::kFirst;
  QObject::connect(
      server, &QLocalServer::newConnection, server, [server, comeForward = std::move(comeForward)] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
          QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
          QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, comeForward] {
            if (socket->readAll().contains("forward")) comeForward();
          });
        }
      });
  return CopyStart::kFirst;
}

}  // namespace vellico::app
