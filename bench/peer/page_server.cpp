/*
 * Opens a loopback socket and forks a child that answers connections on it one at a time. The
 * parent keeps only the port and the child's id, which the destructor uses to stop and reap it.
 */
#include "bench/peer/page_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace vellico::bench {
namespace {

// Content-Length must equal the body's bytes, 60 here; change both together.
constexpr char kPage[] =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 60\r\n"
    "Connection: close\r\n\r\n<html><head><title>A page</title></head><body></body></html>";

// Answers every connection with the page, whatever was asked.
[[noreturn]] void serve(int listener) {
  for (;;) {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) continue;
    char request[4096];
    // The request's head; its contents do not matter.
    [[maybe_unused]] const ssize_t got = ::read(connection, request, sizeof request);
    [[maybe_unused]] const ssize_t sent = ::write(connection, kPage, sizeof kPage - 1);
    ::close(connection);
  }
}

}  // namespace

PageServer::PageServer() {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname below reads the choice back.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener);
    return;
  }
  child_ = ::fork();
  if (child_ == 0) serve(listener);
  ::close(listener);
  // If the fork failed, port_ stays 0.
  if (child_ > 0) port_ = ntohs(address.sin_port);
}

PageServer::~PageServer() {
  // Without this test a failed fork would lead to kill(-1), which signals every process it may.
  if (child_ <= 0) return;
  ::kill(child_, SIGTERM);
  ::waitpid(child_, nullptr, 0);
}

}  // namespace vellico::bench
