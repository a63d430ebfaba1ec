#include "app/find/address_match.h"

#include <QUrl>
#include <cstring>
#include <optional>
#include <utility>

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

namespace {

char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isPlainHostByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lowered(text[i]) != prefix[i]) return false;
  }
  return true;
}

// The form that compares, without Qt, for the addresses most bookmarks
// have: ASCII, "http://", "https://" or "www." first, a host of letters,
// digits, "-" and "." with at most a port after it. Such a host's IDNA form
// is itself in lower case, so the result is the one comparableAddress()
// gives; nullopt for any other address. A snapshot's addresses are all
// looked at once when the capture window first asks.
std::optional<std::string> plainComparable(std::string_view stored) {
  // A stored address is mostly padding (1,500 bytes for perhaps 50): eight
  // blanks at a time first.
  static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (stored.size() >= sizeof kBlanks &&
         std::memcmp(stored.data() + stored.size() - sizeof kBlanks, kBlanks, sizeof kBlanks) == 0)
    stored.remove_suffix(sizeof kBlanks);
  while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\t'))
    stored.remove_suffix(1);
  for (const char c : stored) {
    if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) <= ' ') {
      return std::nullopt;
    }
  }
  std::string comparable;
  std::size_t host = 0;
  if (startsWithNoCase(stored, "https://")) {
    comparable = "https://";
    host = 8;
  } else if (startsWithNoCase(stored, "http://")) {
    comparable = "http://";
    host = 7;
  } else if (startsWithNoCase(stored, "www.")) {
    comparable = "http://";
  } else {
    return std::nullopt;
  }
  std::size_t end = host;
  while (end < stored.size() && isPlainHostByte(stored[end])) ++end;
  if (end == host) return std::nullopt;
  if (end < stored.size() && stored[end] == ':') {
    std::size_t port = end + 1;
    while (port < stored.size() && stored[port] >= '0' && stored[port] <= '9') ++port;
    if (port == end + 1) return std::nullopt;
    if (port < stored.size() && stored[port] != '/' && stored[port] != '?' && stored[port] != '#') {
      return std::nullopt;
    }
  } else if (end < stored.size() && stored[end] != '/' && stored[end] != '?' &&
             stored[end] != '#') {
    return std::nullopt;
  }
  comparable.reserve(comparable.size() + stored.size());
  for (std::size_t i = host; i < end; ++i) comparable.push_back(lowered(stored[i]));
  comparable.append(stored.substr(end));
  if (!comparable.empty() && comparable.back() == '/') comparable.pop_back();
  return comparable;
}

}  // namespace

std::string comparableStoredAddress(std::string_view stored) {
  if (std::optional<std::string> plain = plainComparable(stored)) return std::move(*plain);
  return comparableAddress(platform::decodeAddress(stored));
}

}  // namespace vellico::app
