// `vellico add` without --title asks the page for its title, from a local
// server on 127.0.0.1 that the test runs on a thread of its own while the
// program runs; --no-fetch and --title ask nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThread>
#include <atomic>

#include "tests/app/cli/command_line_process.h"
#include "tests/app/fetch/local_http_server.h"

namespace vellico::app::testing {
namespace {

// Serves two fixed pages from a second thread and counts the hits, so the test can tell from the
// count whether a run of the program asked the server, and from the listing which title it stored.
// The constructor waits on the semaphore until run() has written base_, so address() never reads
// it half made. The counter is atomic because the server thread raises it while the test thread
// reads it. One server lasts for the whole table of cases, so each case compares the count before
// and after its run.
class ServerThread : public QThread {
 public:
  ServerThread() {
    // Qt's sockets need an application object, even on another thread.
    if (QCoreApplication::instance() == nullptr) {
      // QCoreApplication keeps using argc and argv for as long as it exists, so they are static
      // like the application itself.
      static int argc = 1;
      static char name[] = "command_line_tests";
      static char* argv[] = {name, nullptr};
      static QCoreApplication application(argc, argv);
    }
    start();
    ready_.acquire();
  }
  ~ServerThread() override {
    // Ends the event loop in exec(); the wait must follow, since run() still uses the members and
    // a running QThread must not be destroyed.
    quit();
    wait();
  }
  QString address(const char* path) const { return QString::fromLatin1(base_ + path); }
  int requests() const { return requests_.load(); }

 protected:
  void run() override {
    // Made here and not as a member, so that its sockets belong to the thread whose event loop
    // serves them.
    LocalHttpServer server;
    server.route("/page", [this](const QByteArray&) {
      ++requests_;
      return LocalHttpServer::page("<title>Caf\xc3\xa9 &amp; more</title>",
                                   "text/html; charset=utf-8");
    });
    server.route("/none", [this](const QByteArray&) {
      ++requests_;
      return LocalHttpServer::page("<p>no title</p>");
    });
    base_ = server.address("");
    ready_.release();
    exec();
  }

 private:
  QSemaphore ready_;
  QByteArray base_;
  std::atomic<int> requests_{0};
};

class CommandLineFetchTest : public CommandLineTest {
 protected:
  std::string listedTitle() const {
    const Outcome listed = onData("list", {"--json"});
    const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(listed.out)).array();
    // "(none)" keeps an empty listing apart from a bookmark with an empty title.
    return rows.isEmpty() ? "(none)" : rows.last().toObject()["title"].toString().toStdString();
  }
  void clearData() const { std::filesystem::remove_all(data_); }
};

TEST_F(CommandLineFetchTest, WithoutATitleAddAsksThePage) {
  ServerThread server;
  struct Case {
    const char* name;
    QStringList options;
    const char* path;
    std::string title;
    int requests;
  };
  const Case cases[] = {
      {"the page's title", {}, "/page", "Caf\xc3\xa9 & more", 1},
      {"a page without one gives the address", {}, "/none", "", 1},
      {"--no-fetch", {"--no-fetch"}, "/page", "", 0},
      {"--title", {"--title", "Given"}, "/page", "Given", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearData();
    const int before = server.requests();
    const QString address = server.address(c.path);
    const Outcome added =
        vellico(QStringList{"add", "--data", path(data_)} + c.options + QStringList{address});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(server.requests() - before, c.requests);
    EXPECT_EQ(listedTitle(), c.title.empty() ? address.toStdString() : c.title);
  }
}

}  // namespace
}  // namespace vellico::app::testing
