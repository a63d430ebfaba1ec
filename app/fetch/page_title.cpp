/*
 * Turns the raw first bytes of a page into a one-line title. pageTitle() settles on a charset,
 * decodes the bytes, takes the first title element, decodes its character references and folds the
 * blanks. isPageType() and holdsWholeTitle() look only at the header and the undecoded bytes, so a
 * caller still receiving the body can ask them before anything is decoded. Nothing is kept between
 * calls except the static patterns and the name table, which are built once.
 */
#include "app/fetch/page_title.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace vellico::app {
namespace {

// The value of `charset=` in a header or a meta element's content, or empty.
QByteArray charsetIn(const QByteArray& text) {
  // The quote is optional, so one pattern serves a header's charset=utf-8 and a meta element's
  // charset="utf-8"; both give utf-8.
  static const QRegularExpression charset(
      QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9._:-]+)"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = charset.match(QString::fromLatin1(text));
  return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// The charset a <meta> element in the page's head declares, or empty.
QByteArray declaredCharset(const QByteArray& body) {
  // Declarations stand within the first 1024 bytes of a page.
  const QByteArray head = body.left(1024);
  static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"),
                                       QRegularExpression::CaseInsensitiveOption);
  QRegularExpressionMatchIterator metas = meta.globalMatch(QString::fromLatin1(head));
  while (metas.hasNext()) {
    const QByteArray element = metas.next().captured(0).toLatin1();
    // Meta elements without a charset, such as a viewport, are passed over; the first that names
    // one wins.
    if (const QByteArray found = charsetIn(element); !found.isEmpty()) return found;
  }
  return {};
}

QString decoded(const QByteArray& bytes, const QByteArray& contentType) {
  // A byte-order mark outranks both the header and the page's own declaration, and its three bytes
  // are dropped so they do not start the text.
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  QByteArray charset = charsetIn(contentType);
  if (charset.isEmpty()) charset = declaredCharset(bytes);
  if (!charset.isEmpty()) {
    // What pages call Latin-1 is Windows-1252 in every browser.
    const QByteArray lower = charset.toLower();
    if (lower == "iso-8859-1" || lower == "latin1" || lower == "us-ascii") charset = "windows-1252";
    QStringDecoder decoder(charset.constData());
    // A charset name the decoder does not know is treated as if none were given: the guess below
    // takes over.
    if (decoder.isValid()) return decoder.decode(bytes);
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  QStringDecoder windows1252("windows-1252");
  return windows1252.isValid() ? QString(windows1252.decode(bytes)) : QString::fromLatin1(bytes);
}

// The references of HTML text: numeric ones and the few named ones titles
// hold.
QString withReferencesDecoded(const QString& text) {
  static const QRegularExpression reference(
      QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]+);"));
  QString out;
  // `at` is the end of the last reference copied. In "A &amp; B" the match spans 2 to 7, so "A ",
  // "&" and then " B" are appended. Output is not scanned again: "&amp;lt;" becomes "&lt;", not
  // "<".
  qsizetype at = 0;
  QRegularExpressionMatchIterator found = reference.globalMatch(text);
  while (found.hasNext()) {
    const QRegularExpressionMatch match = found.next();
    out += text.mid(at, match.capturedStart() - at);
    at = match.capturedEnd();
    const QString name = match.captured(1);
    char32_t code = 0;
    if (name.startsWith(u'#')) {
      bool ok = false;
      const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
      code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
      // Zero, surrogates and numbers past the last code point are no characters; they become
      // U+FFFD. For example, "&#1114112;" is 0x110000, one too many.
      if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    } else {
      static const QHash<QString, char32_t> named = {
          {"amp", u'&'},      {"lt", u'<'},      {"gt", u'>'},      {"quot", u'"'},
          {"apos", u'\''},    {"nbsp", 0xA0},    {"ndash", 0x2013}, {"mdash", 0x2014},
          {"hellip", 0x2026}, {"laquo", 0xAB},   {"raquo", 0xBB},   {"copy", 0xA9},
          {"reg", 0xAE},      {"trade", 0x2122}, {"middot", 0xB7},  {"rsquo", 0x2019},
          {"lsquo", 0x2018},  {"rdquo", 0x201D}, {"ldquo", 0x201C}, {"bull", 0x2022},
      };
      const auto it = named.find(name);
      if (it == named.end()) {
        // An unknown name stays as written, ampersand and semicolon included.
        out += match.captured(0);
        continue;
      }
      code = it.value();
    }
    out += QString::fromUcs4(&code, 1);
  }
  out += text.mid(at);
  return out;
}

}  // namespace

bool isPageType(const QByteArray& contentType) {
  // Parameters are cut off first: "Text/HTML; charset=utf-8" compares as "text/html". An empty
  // header is not a page.
  const QByteArray type = contentType.split(';').first().trimmed().toLower();
  return type == "text/html" || type == "application/xhtml+xml";
}

bool holdsWholeTitle(const QByteArray& body) {
  const QByteArray lower = body.toLower();
  // The end tag is sought only from the start tag on, so a stray one before it does not count.
  const qsizetype open = lower.indexOf("<title");
  return open >= 0 && lower.indexOf("</title", open) >= 0;
}

QString pageTitle(const QByteArray& body, const QByteArray& contentType) {
  const QString text = decoded(body, contentType);
  // The lazy group ends at the first end tag, and the dot also matches line ends, so a title may
  // span lines. References are decoded after the match, so an escaped "&lt;/title>" cannot end the
  // title early.
  static const QRegularExpression title(
      QStringLiteral("<title\\b[^>]*>(.*?)</title\\s*>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = title.match(text);
  if (!match.hasMatch()) return {};
  QString result = withReferencesDecoded(match.captured(1));
  // Line ends, tabs and other control characters are blanks in a title.
  for (QChar& c : result) {
    if (c.category() == QChar::Other_Control || c == QChar(0xA0)) c = u' ';
  }
  return result.simplified();
}

}  // namespace vellico::app
