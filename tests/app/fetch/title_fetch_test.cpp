// The title fetch against a local server that the test starts on
// 127.0.0.1: a page, a slow page, a huge page, redirects and a redirect
// loop, a type that is not a page, cookies, no server at all; and the
// titles of pages in several charsets.
#include "app/fetch/title_fetch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringEncoder>
#include <QTcpServer>

#include "app/fetch/page_title.h"
#include "tests/app/fetch/local_http_server.h"

namespace vellico::app::testing {
namespace {

QByteArray encoded(const QString& text, const char* charset) {
  QStringEncoder encoder(charset);
  EXPECT_TRUE(encoder.isValid()) << charset;
  return encoder.encode(text);
}

TEST(PageTitleTest, TheTitleIsReadInThePagesCharset) {
  const QString russian = QString::fromUtf8("\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0");
  const QString japanese = QString::fromUtf8("\xe6\x9d\xb1\xe4\xba\xac");
  struct Case {
    const char* name;
    QByteArray body;
    QByteArray type;
    QString title;
  };
  const Case cases[] = {
      {"UTF-8 without a word", "<title>" + russian.toUtf8() + "</title>", "text/html", russian},
      {"the header's charset", "<title>" + encoded(russian, "windows-1251") + "</title>",
       "text/html; charset=windows-1251", russian},
      {"a meta charset",
       "<meta charset=\"koi8-r\"><title>" + encoded(russian, "koi8-r") + "</title>", "text/html",
       russian},
      {"a meta http-equiv",
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\"><title>" +
           encoded(japanese, "Shift_JIS") + "</title>",
       "text/html", japanese},
      {"Latin-1 is read as Windows-1252", "<title>caf\xe9 \x80</title>",
       "text/html; charset=ISO-8859-1", QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac")},
      {"bytes that are not UTF-8, undeclared", "<title>caf\xe9</title>", "text/html",
       QString::fromUtf8("caf\xc3\xa9")},
      {"references and blanks",
       "<TITLE lang=en>\n  Tom &amp; Jerry&#x2019;s\t&lt;page&gt; &#8212; &bogus;  </TITLE>",
       "text/html", QString::fromUtf8("Tom & Jerry\xe2\x80\x99s <page> \xe2\x80\x94 &bogus;")},
      {"no title", "<html><body>Nothing</body></html>", "text/html", ""},
      {"an unfinished title", "<title>Cut off", "text/html", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pageTitle(c.body, c.type), c.title) << c.name;
  }
  EXPECT_TRUE(isPageType("text/html; charset=utf-8"));
  EXPECT_TRUE(isPageType("application/xhtml+xml"));
  EXPECT_FALSE(isPageType("application/pdf"));
  EXPECT_FALSE(isPageType(""));
}

TEST(TitleFetchTest, OnlyHttpAndHttpsAreFetched) {
  EXPECT_EQ(fetchableAddress("  HTTPS://example.org/a "), "HTTPS://example.org/a");
  EXPECT_EQ(fetchableAddress("www.example.org/x"), "http://www.example.org/x");
  for (const char* refused : {"ftp://example.org/", "file:///etc/passwd", "mailto:a@b.example",
                              "javascript:alert(1)", "https://", "not an address"}) {
    EXPECT_EQ(fetchableAddress(refused), "") << refused;
    const FetchedTitle result = fetchTitleAndWait(refused);
    EXPECT_EQ(result.title, "") << refused;
    EXPECT_FALSE(result.failure.isEmpty()) << refused;
  }
}

TEST(TitleFetchTest, APageGivesItsTitleAndReadingStopsAtTheTitle) {
  LocalHttpServer server;
  server.route("/page", [](const QByteArray&) {
    return LocalHttpServer::page("<html><head><title>A &amp; B</title></head><body>" +
                                 QByteArray(300000, 'x') + "</body></html>");
  });
  const FetchedTitle result = fetchTitleAndWait(server.address("/page"));
  EXPECT_EQ(result.title, "A & B");
  EXPECT_EQ(result.failure, "");
  EXPECT_LT(result.bytesRead, 300000);
}

TEST(TitleFetchTest, ASlowPageTimesOut) {
  LocalHttpServer server;
  server.route("/slow", [](const QByteArray&) { return Answer{{}, {}, true}; });
  const FetchedTitle result = fetchTitleAndWait(server.address("/slow"), {.milliseconds = 300});
  EXPECT_EQ(result.title, "");
  EXPECT_EQ(result.failure, "timed out");
  EXPECT_EQ(server.requests(), 1);
}

TEST(TitleFetchTest, AHugePageIsReadOnlyToItsLimit) {
  LocalHttpServer server;
  server.route("/huge", [](const QByteArray&) {
    return LocalHttpServer::page(QByteArray(3 << 20, ' ') + "<title>Too far</title>");
  });
  const FetchedTitle result = fetchTitleAndWait(server.address("/huge"), {.milliseconds = 60000});
  EXPECT_EQ(result.title, "");
  EXPECT_EQ(result.failure, "no title in the first bytes");
  EXPECT_EQ(result.bytesRead, 1 << 20);
}

TEST(TitleFetchTest, RedirectsAreFollowedUpToFive) {
  LocalHttpServer server;
  for (int hop = 1; hop <= 7; ++hop) {
    const QByteArray path = "/hop" + QByteArray::number(hop);
    const QByteArray next = "/hop" + QByteArray::number(hop - 1);
    server.route(path, [next](const QByteArray&) { return LocalHttpServer::redirect(next); });
  }
  server.route("/hop0",
               [](const QByteArray&) { return LocalHttpServer::page("<title>Arrived</title>"); });
  server.route("/loop", [](const QByteArray&) { return LocalHttpServer::redirect("/loop"); });

  // Five redirects are followed, a sixth is not; a loop ends.
  EXPECT_EQ(fetchTitleAndWait(server.address("/hop5"), {.milliseconds = 60000}).title, "Arrived");
  for (const QByteArray& path : {QByteArray("/hop6"), QByteArray("/loop")}) {
    const int before = server.requests();
    const FetchedTitle result = fetchTitleAndWait(server.address(path), {.milliseconds = 60000});
    EXPECT_EQ(result.title, "") << path.constData();
    EXPECT_FALSE(result.failure.isEmpty()) << path.constData();
    EXPECT_NE(result.failure, "timed out") << path.constData();
    EXPECT_LT(server.requests() - before, 10) << path.constData();
  }
}

TEST(TitleFetchTest, ATypeThatIsNotAPageHasNoTitle) {
  LocalHttpServer server;
  server.route("/file.pdf", [](const QByteArray&) {
    return LocalHttpServer::page("<title>Not a page</title>", "application/pdf");
  });
  const FetchedTitle result =
      fetchTitleAndWait(server.address("/file.pdf"), {.milliseconds = 60000});
  EXPECT_EQ(result.title, "");
  EXPECT_EQ(result.failure, "not a page");
}

TEST(TitleFetchTest, CookiesAreNeitherKeptNorSent) {
  LocalHttpServer server;
  server.route("/set", [](const QByteArray&) {
    return Answer{"HTTP/1.1 302 Found\r\nSet-Cookie: id=secret; Path=/\r\nLocation: /look", {}};
  });
  server.route("/look", [](const QByteArray& head) {
    return LocalHttpServer::page(head.toLower().contains("\r\ncookie:") ? "<title>sent</title>"
                                                                        : "<title>none</title>");
  });
  EXPECT_EQ(fetchTitleAndWait(server.address("/set"), {.milliseconds = 60000}).title, "none");
  EXPECT_EQ(fetchTitleAndWait(server.address("/look"), {.milliseconds = 60000}).title, "none");
}

TEST(TitleFetchTest, NoServerIsAFailureNotAWait) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  const FetchedTitle result =
      fetchTitleAndWait("http://127.0.0.1:" + QString::number(port) + "/", {.milliseconds = 60000});
  EXPECT_EQ(result.title, "");
  EXPECT_FALSE(result.failure.isEmpty());
  EXPECT_NE(result.failure, "timed out");
}

// A fetch that is cancelled says nothing more.
TEST(TitleFetchTest, ACancelledFetchDoesNotFinish) {
  LocalHttpServer server;
  server.route("/slow", [](const QByteArray&) { return Answer{{}, {}, true}; });
  TitleFetch fetch({.milliseconds = 200});
  int finished = 0;
  QObject::connect(&fetch, &TitleFetch::finished, [&](const FetchedTitle&) { ++finished; });
  fetch.start(server.address("/slow"));
  QCoreApplication::processEvents();
  fetch.cancel();
  // Longer than its time-out: nothing may come.
  QEventLoop wait;
  QTimer::singleShot(400, &wait, &QEventLoop::quit);
  wait.exec();
  EXPECT_EQ(finished, 0);
  EXPECT_FALSE(fetch.running());
}

}  // namespace
}  // namespace vellico::app::testing

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
