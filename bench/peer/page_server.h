// A web server on 127.0.0.1 that answers every request with one small page
// (a title and nothing else), in a child process: the peer fetches the
// page of each address it adds, and must not reach out of the machine.
#pragma once

#include <sys/types.h>

namespace vellico::bench {

class PageServer {
 public:
  // Listens on a free port; port() is 0 when it could not.
  PageServer();
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  int port() const { return port_; }

 private:
  int port_ = 0;
  pid_t child_ = -1;
};

}  // namespace vellico::bench
