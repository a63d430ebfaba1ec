// Fetching a page's title in the background, for the capture window and
// `vellico add`: Qt Core and Network, no window.
//
// Only http and https are fetched ("www." addresses as http, which a site
// sends on to https itself), without cookies, following at most 5
// redirects and never from https down to http. The fetch gives up after
// about 3 seconds in all and reads at most 1 MB of the page: it stops as
// soon as the <title> element has arrived, and at once on a type that is
// not a page (HTML or XHTML). It never blocks: the result comes as the
// `finished` signal, once, from the event loop of the thread that started
// it.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

namespace vellico::app {

struct TitleFetchLimits {
  int milliseconds = 3000;  // the whole fetch, redirects included
  qint64 bytes = 1 << 20;   // of the page's body
  int redirects = 5;
};

struct FetchedTitle {
  QString title;    // empty when none was found
  QString failure;  // why there is none, in a few words; empty with a title
  qint64 bytesRead = 0;
};

// The address to fetch for `address` (a field text or plain text), or an
// empty string when it is not http or https.
QString fetchableAddress(const QString& address);

class TitleFetch : public QObject {
  Q_OBJECT

 public:
  explicit TitleFetch(TitleFetchLimits limits = {}, QObject* parent = nullptr);
  ~TitleFetch() override;

  // Starts fetching; a second start is ignored. An address that is not
  // fetchable finishes at once (from the event loop) with a failure.
  void start(const QString& address);
  // Stops a running fetch; no `finished` follows.
  void cancel();
  bool running() const { return running_; }

 signals:
  void finished(const vellico::app::FetchedTitle& result);

 private:
  void onData();
  void onDone();
  void finish(const QString& failure);

  TitleFetchLimits limits_;
  QNetworkAccessManager* network_;
  QPointer<QNetworkReply> reply_;
  QTimer deadline_;
  QByteArray body_;
  bool started_ = false;
  bool running_ = false;
};

// Fetches and waits, running a local event loop (for the command line).
FetchedTitle fetchTitleAndWait(const QString& address, TitleFetchLimits limits = {});

}  // namespace vellico::app
