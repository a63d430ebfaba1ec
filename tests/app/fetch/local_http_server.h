// A small HTTP/1.1 server on 127.0.0.1 for the title fetch's tests: each
// path answers as its route says, on the event loop of the test's thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <utility>
#include <vector>

namespace vellico::app::testing {

struct Answer {
  QByteArray head;  // status line and headers, without the blank line
  QByteArray body;
  bool never = false;  // keeps the connection open and answers nothing
};

class LocalHttpServer : public QObject {
 public:
  using Route = std::function<Answer(const QByteArray& requestHead)>;

  LocalHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  void route(const QByteArray& path, Route answer) { routes_[path] = std::move(answer); }
  QByteArray address(const QByteArray& path) const {
    return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()) + path;
  }
  int requests() const { return requests_; }
  // Answers the requests held so far (their routes said `never`).
  void answerHeld(const Answer& answer) {
    for (const QPointer<QTcpSocket>& socket : std::exchange(held_, {})) {
      if (!socket.isNull()) send(socket, answer);
    }
  }

  static Answer page(const QByteArray& body, const QByteArray& type = "text/html") {
    return {"HTTP/1.1 200 OK\r\nContent-Type: " + type, body};
  }
  static Answer redirect(const QByteArray& to) {
    return {"HTTP/1.1 302 Found\r\nLocation: " + to, "moved"};
  }

 private:
  void serve(QTcpSocket* socket) {
    QByteArray& pending = pending_[socket];
    pending += socket->readAll();
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QByteArray head = pending.left(end);
    pending.clear();
    ++requests_;
    const QByteArray path = head.split(' ').value(1);
    const auto found = routes_.find(path);
    const Answer answer =
        found != routes_.end() ? found.value()(head) : Answer{"HTTP/1.1 404 Not Found", "none"};
    if (answer.never) {
      held_.push_back(socket);
      return;
    }
    send(socket, answer);
  }

  static void send(QTcpSocket* socket, const Answer& answer) {
    socket->write(answer.head + "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                  "\r\nConnection: close\r\n\r\n" + answer.body);
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QByteArray, Route> routes_;
  QHash<QTcpSocket*, QByteArray> pending_;
  std::vector<QPointer<QTcpSocket>> held_;
  int requests_ = 0;
};

}  // namespace vellico::app::testing
