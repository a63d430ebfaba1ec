/*
 * Fetches the start of a web page and reports its title or a short reason for having none. start()
 * sends the request and arms the deadline; onData() gathers the body until the title, the byte
 * limit or a wrong type ends the fetch, and onDone() handles a reply that ends first. These
 * endings and the timeout all go through finish(), which acts only while running_ is set, so one
 * result is emitted at most. fetchTitleAndWait() wraps this in a local event loop for callers that
 * need the answer at once.
 */
#include "app/fetch/title_fetch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

#include "app/fetch/page_title.h"

namespace vellico::app {
namespace {

// A page's cookies are neither sent nor kept.
class NoCookies : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

}  // namespace

QString fetchableAddress(const QString& address) {
  const QString text = address.trimmed();
  if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
    return QStringLiteral("http://") + text;
  }
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
  return text;
}

TitleFetch::TitleFetch(TitleFetchLimits limits, QObject* parent)
    : QObject(parent), limits_(limits), network_(new QNetworkAccessManager(this)) {
  network_->setCookieJar(new NoCookies(network_));
  network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] { finish(QStringLiteral("timed out")); });
}

TitleFetch::~TitleFetch() {
  cancel();
}

void TitleFetch::start(const QString& address) {
  // started_ is never reset, so an object serves one fetch, even after cancel().
  if (started_) return;
  started_ = true;
  running_ = true;
  const QString fetched = fetchableAddress(address);
  if (fetched.isEmpty()) {
    // Deferred so that the signal comes after start() has returned; running() stays true until
    // then, which fetchTitleAndWait() relies on.
    QTimer::singleShot(0, this, [this] { finish(QStringLiteral("not an http or https address")); });
    return;
  }
  QNetworkRequest request{QUrl(fetched)};
  request.setMaximumRedirectsAllowed(limits_.redirects);
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setRawHeader("Accept", "text/html,application/xhtml+xml;q=0.9,*/*;q=0.1");
  request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Vellico"));
  reply_ = network_->get(request);
  // Bounds what the reply holds unread, apart from the limit on body_.
  reply_->setReadBufferSize(64 * 1024);
  connect(reply_, &QNetworkReply::readyRead, this, &TitleFetch::onData);
  connect(reply_, &QNetworkReply::finished, this, &TitleFetch::onDone);
  deadline_.start(limits_.milliseconds);
}

void TitleFetch::cancel() {
  running_ = false;
  deadline_.stop();
  if (reply_ != nullptr) {
    // abort() emits the reply's finished signal itself, so the reply is disconnected first. It is
    // deleted later, not here, because cancel() can run inside one of the reply's own signals.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
}

void TitleFetch::onData() {
  if (!running_ || reply_ == nullptr) return;
  // A redirect's own body is not the page.
  if (reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
    reply_->readAll();
    return;
  }
  if (!isPageType(reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray())) {
    finish(QStringLiteral("not a page"));
    return;
  }
  // Asks only for what the limit leaves, so body_ cannot outgrow it: with 1,048,576 allowed and
  // 1,040,000 held, at most 8,576 more are taken.
  body_ += reply_->read(limits_.bytes - body_.size());
  if (holdsWholeTitle(body_)) {
    finish({});
  } else if (body_.size() >= limits_.bytes) {
    finish(QStringLiteral("no title in the first bytes"));
  }
}

void TitleFetch::onDone() {
  if (!running_ || reply_ == nullptr) return;
  if (reply_->error() != QNetworkReply::NoError) {
    finish(reply_->errorString());
    return;
  }
  // Takes the bytes still unread, and checks the type even when no data came. This may itself
  // finish the fetch, hence the test of running_ after it.
  onData();
  if (running_) finish({});
}

void TitleFetch::finish(const QString& failure) {
  if (!running_) return;
  FetchedTitle result;
  result.bytesRead = body_.size();
  if (failure.isEmpty() && reply_ != nullptr) {
    // The header is read before cancel() gives up the reply.
    result.title =
        pageTitle(body_, reply_->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    if (result.title.isEmpty()) result.failure = QStringLiteral("the page has no title");
  } else {
    result.failure = failure;
  }
  // Clears running_ before the signal goes out, so a slot sees the fetch as ended and a late
  // timeout does nothing.
  cancel();
  emit finished(result);
}

FetchedTitle fetchTitleAndWait(const QString& address, TitleFetchLimits limits) {
  // The command line runs without an application object; the loop needs one.
  std::unique_ptr<QCoreApplication> application;
  if (QCoreApplication::instance() == nullptr) {
    // QCoreApplication keeps referring to argc and argv, so they must outlive it. The application
    // is declared before the fetch and the loop, and so is destroyed after them.
    static int argc = 1;
    static char name[] = "vellico";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  TitleFetch fetch(limits);
  FetchedTitle result;
  QEventLoop loop;
  QObject::connect(&fetch, &TitleFetch::finished, &loop, [&](const FetchedTitle& done) {
    result = done;
    loop.quit();
  });
  fetch.start(address);
  // No result can have come before exec(), since start() leaves every ending to the event loop; a
  // quit() before exec() would be lost.
  if (fetch.running()) loop.exec();
  return result;
}

}  // namespace vellico::app
