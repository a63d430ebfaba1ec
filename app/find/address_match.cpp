#include "app/find/address_match.h"

#include <QUrl>

#include "repository/field_text.h"

namespace vellico::app {
namespace {

bool isSchemeCharacter(QChar c, bool first) {
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
  if (first) return false;
  return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// Length of "scheme:" at the start of `text` when it is followed by "//"
// (so that "www.example.com:8080" is not taken for a scheme), else 0.
qsizetype schemeLength(const QString& text) {
  qsizetype at = 0;
  while (at < text.size() && isSchemeCharacter(text[at], at == 0)) ++at;
  if (at == 0 || at >= text.size() || text[at] != u':') return 0;
  if (QStringView(text).mid(at + 1, 2) != u"//") return 0;
  return at + 1;
}

// "mailto:x", "about:blank": a scheme without "//". "host:8080/a" is a
// host with its port, and "www.example.com:8080" no scheme either.
bool hasOpaqueScheme(const QString& text) {
  qsizetype at = 0;
  while (at < text.size() && isSchemeCharacter(text[at], at == 0)) ++at;
  if (at == 0 || at + 1 >= text.size() || text[at] != u':') return false;
  return !QStringView(text).left(at).contains(u'.') && !text[at + 1].isDigit();
}

// The host in the form that compares: its IDNA (ASCII) form, which folds the
// letter case of every script as IDNA maps it; a host IDNA refuses (an odd
// name, a "%" escape) is compared lower-cased as written.
QString comparableHost(const QString& host) {
  if (host.isEmpty() || host.startsWith(u'[')) return host.toLower();  // IPv6 literal
  const QByteArray ace = QUrl::toAce(host);
  if (ace.isEmpty()) return host.toLower();
  return QString::fromLatin1(ace).toLower();
}

}  // namespace

std::string comparableAddress(const QString& address) {
  const QString text = address.trimmed();
  const qsizetype scheme = schemeLength(text);
  const qsizetype authorityStart = scheme == 0 ? 0 : scheme + 2;
  qsizetype authorityEnd = authorityStart;
  while (authorityEnd < text.size() && text[authorityEnd] != u'/' && text[authorityEnd] != u'?' &&
         text[authorityEnd] != u'#') {
    ++authorityEnd;
  }
  // user:password@host:port; only the host's case and spelling are free.
  const QStringView authority =
      QStringView(text).mid(authorityStart, authorityEnd - authorityStart);
  const qsizetype at = authority.lastIndexOf(u'@');
  const QStringView userInfo = at < 0 ? QStringView() : authority.left(at + 1);
  QStringView hostAndPort = at < 0 ? authority : authority.mid(at + 1);
  qsizetype colon = hostAndPort.lastIndexOf(u':');
  if (colon >= 0 && hostAndPort.indexOf(u']', colon) >= 0) colon = -1;  // inside [v6]
  const QStringView host = colon < 0 ? hostAndPort : hostAndPort.left(colon);
  const QStringView port = colon < 0 ? QStringView() : hostAndPort.mid(colon);

  // A browser opens an address without a scheme ("www.example.com/page",
  // as the capture keeps it) over http, and writes it so.
  QString comparable = scheme != 0
                           ? text.left(scheme).toLower() + QStringLiteral("//")
                           : (hasOpaqueScheme(text) ? QString() : QStringLiteral("http://"));
  comparable += userInfo;
  comparable += comparableHost(host.toString());
  comparable += port;
  comparable += QStringView(text).mid(authorityEnd);
  // One "/" ending the address: "https://lwn.net/" is "https://lwn.net".
  if (comparable.endsWith(u'/')) comparable.chop(1);
  return comparable.toStdString();
}

std::string comparableStoredAddress(std::string_view stored) {
  return comparableAddress(platform::decodeAddress(stored));
}

}  // namespace vellico::app
