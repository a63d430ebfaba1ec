#include "repository/field_text.h"

#include <QTextBoundaryFinder>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/desktop/ansi_text.h"

namespace vellico::platform {
namespace {

// `stored` without the blanks that pad it; a notes field is mostly padding,
// so whole words of blanks are skipped at a time.
std::string_view withoutPadding(std::string_view stored) {
  static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::size_t end = stored.size();
  while (end >= sizeof kBlanks &&
         std::memcmp(stored.data() + end - sizeof kBlanks, kBlanks, sizeof kBlanks) == 0)
    end -= sizeof kBlanks;
  while (end > 0 && stored[end - 1] == ' ') --end;
  return stored.substr(0, end);
}

// True when every byte of `text` reads the same in Latin-1 as in 1252 (and,
// for a field text, none may start a reference): it then widens as it is.
bool readsAsLatin1(std::string_view text, bool referencesPossible) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte == '&' && referencesPossible) || (byte >= 0x80 && byte < 0xA0)) return false;
  }
  return true;
}

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kAmpersand = 0x26;
constexpr std::size_t kMaxReferenceDigits = 6;

bool isHexDigit(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return static_cast<int>(c - 'A' + 10);
}

// The code points of `text`; a lone surrogate becomes U+FFFD.
std::u32string codePointsOf(QStringView text) {
  std::u32string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out += static_cast<char32_t>(QChar::surrogateToUcs4(c, text[i + 1]));
      ++i;
    } else if (c.isSurrogate()) {
      out += kReplacement;
    } else {
      out += static_cast<char32_t>(c.unicode());
    }
  }
  return out;
}

char32_t pointOf(char c) {
  return static_cast<unsigned char>(c);
}
char32_t pointOf(char32_t c) {
  return c;
}

// Length of the reference "&#xH...;" that starts at `at` in `text`, 0 when
// none does. Works on bytes and on code points alike.
template <typename Text>
std::size_t referenceLength(const Text& text, std::size_t at) {
  if (at + 3 >= text.size() || pointOf(text[at]) != '&' || pointOf(text[at + 1]) != '#' ||
      pointOf(text[at + 2]) != 'x') {
    return 0;
  }
  std::size_t i = at + 3;
  while (i < text.size() && i - (at + 3) < kMaxReferenceDigits && isHexDigit(pointOf(text[i]))) {
    ++i;
  }
  if (i == at + 3 || i >= text.size() || pointOf(text[i]) != ';') return 0;
  return i + 1 - at;
}

bool storableAsReference(char32_t c) {
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

void appendReference(std::string& out, char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "&#x%04X;", static_cast<unsigned>(c));
  out += buffer;
}

// Appends the stored form of the code points [from, to) of `points`, which
// are followed in the whole text by what comes after `to` (an '&' is
// written as a reference only when a reference follows it).
void appendEncoded(std::string& out, const std::u32string& points, std::size_t from,
                   std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    const char32_t c = points[i];
    if (c == kAmpersand && referenceLength(points, i) != 0) {
      appendReference(out, c);
      continue;
    }
    const int byte = codePointToAnsi(c);
    if (byte >= 0) {
      out += static_cast<char>(byte);
    } else {
      appendReference(out, c);
    }
  }
}

// The character a stored reference stands for, when it is one that the
// encoder writes (an '&' or a character without a 1252 byte).
std::optional<char32_t> referencedCharacter(std::string_view stored, std::size_t at,
                                            std::size_t length) {
  char32_t value = 0;
  for (std::size_t i = at + 3; i < at + length - 1; ++i) {
    value = value * 16 + static_cast<char32_t>(hexValue(static_cast<unsigned char>(stored[i])));
  }
  if (!storableAsReference(value)) return std::nullopt;
  if (value == kAmpersand || codePointToAnsi(value) < 0) return value;
  return std::nullopt;
}

void appendCodePoint(QString& out, char32_t c) {
  if (c > 0xFFFF) {
    out += QChar(QChar::highSurrogate(c));
    out += QChar(QChar::lowSurrogate(c));
  } else {
    out += QChar(static_cast<char16_t>(c));
  }
}

// Index into the code points for each UTF-16 index at a grapheme boundary.
std::size_t codePointIndex(QStringView text, qsizetype utf16Index) {
  std::size_t points = 0;
  for (qsizetype i = 0; i < utf16Index; ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++points;
  }
  return points;
}

bool isHexByte(char c) {
  return isHexDigit(static_cast<unsigned char>(c));
}

// `text` as bytes when it is plain ASCII (without an '&' when
// `ampersandMatters`), which every rule here keeps byte for byte; nothing
// otherwise. Most texts are, and a listing or a rebuild turns all of them.
std::optional<std::string> asciiBytes(QStringView text, bool ampersandMatters) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0x80 || (u == '&' && ampersandMatters)) return std::nullopt;
    bytes.push_back(static_cast<char>(u));
  }
  return bytes;
}

}  // namespace

EncodedField encodeFieldText(const QString& text, std::size_t width) {
  EncodedField field;
  const std::u32string points = codePointsOf(text);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  std::size_t startPoint = 0;
  std::string piece;
  while (start < text.size()) {
    graphemes.setPosition(start);
    qsizetype end = graphemes.toNextBoundary();
    if (end <= start) end = text.size();
    // The finder may part a surrogate pair (it does for some planes); one
    // character is never parted.
    if (end < text.size() && text[end].isLowSurrogate() && text[end - 1].isHighSurrogate()) ++end;
    const std::size_t endPoint =
        startPoint + codePointIndex(QStringView(text).mid(start, end - start), end - start);
    piece.clear();
    appendEncoded(piece, points, startPoint, endPoint);
    if (field.bytes.size() + piece.size() > width) {
      field.cut = true;
      break;
    }
    field.bytes += piece;
    start = end;
    startPoint = endPoint;
  }
  return field;
}

std::string encodeFieldText(const QString& text) {
  if (std::optional<std::string> bytes = asciiBytes(text, true)) return std::move(*bytes);
  std::string out;
  const std::u32string points = codePointsOf(text);
  out.reserve(points.size());
  appendEncoded(out, points, 0, points.size());
  return out;
}

QString decodeFieldText(std::string_view stored) {
  stored = withoutPadding(stored);
  if (readsAsLatin1(stored, true))
    return QString::fromLatin1(stored.data(), static_cast<qsizetype>(stored.size()));
  QString out;
  out.reserve(static_cast<qsizetype>(stored.size()));
  for (std::size_t i = 0; i < stored.size();) {
    if (const std::size_t length = referenceLength(stored, i); length != 0) {
      if (const std::optional<char32_t> c = referencedCharacter(stored, i, length)) {
        appendCodePoint(out, *c);
        i += length;
        continue;
      }
    }
    out += QChar(static_cast<char16_t>(ansiToCodePoint(static_cast<unsigned char>(stored[i]))));
    ++i;
  }
  return out;
}

std::string lowerCaseReferences(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size();) {
    if (const std::size_t length = referenceLength(stored, i); length != 0) {
      if (const std::optional<char32_t> c = referencedCharacter(stored, i, length)) {
        const auto lower = static_cast<char32_t>(QChar::toLower(static_cast<char32_t>(*c)));
        const int byte = codePointToAnsi(lower);
        if (byte >= 0 && lower != kAmpersand) {
          out += static_cast<char>(byte);
        } else {
          appendReference(out, lower);
        }
        i += length;
        continue;
      }
    }
    out += stored[i];
    ++i;
  }
  return out;
}

std::string_view canonicalFieldText(std::string_view stored, std::string& scratch) {
  if (readsAsLatin1(stored, true) && withoutPadding(stored).size() == stored.size()) return stored;
  scratch = encodeFieldText(decodeFieldText(stored));
  return scratch;
}

std::string_view canonicalAddress(std::string_view stored, std::string& scratch) {
  bool plain = true;
  for (const char c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || byte <= ' ') {
      plain = false;
      break;
    }
  }
  if (plain) return stored;
  scratch = encodeAddress(decodeAddress(stored));
  return scratch;
}

bool fitsWindows1252(const QString& text) {
  for (const char32_t c : codePointsOf(text)) {
    if (codePointToAnsi(c) < 0) return false;
  }
  return true;
}

std::string encodeAddress(const QString& address) {
  const QString text = address.trimmed();
  if (std::optional<std::string> bytes = asciiBytes(text, false)) return std::move(*bytes);
  if (fitsWindows1252(text)) return qStringToAnsi(text);
  // An address without a scheme ("www.пример.рф/...") has its host parsed
  // as a path; with one lent for the conversion the host gets its IDNA form.
  const bool lendScheme =
      QUrl(text).scheme().isEmpty() && text.startsWith(QLatin1String("www"), Qt::CaseInsensitive);
  const QString lent = QStringLiteral("http://");
  const QUrl url(lendScheme ? lent + text : text, QUrl::TolerantMode);
  QByteArray ascii;
  if (url.isValid()) {
    ascii = url.toEncoded(QUrl::FullyEncoded);
    if (lendScheme && ascii.startsWith(lent.toLatin1())) ascii.remove(0, lent.size());
  }
  if (ascii.isEmpty()) {
    // Not an address QUrl understands (an odd host, say): percent-encode
    // what is not ASCII and keep the rest, which still names the same thing.
    ascii = text.toUtf8().toPercentEncoding(QByteArrayLiteral("!#$&'()*+,/:;=?@[]%~-._"));
  }
  return ascii.toStdString();
}

std::string cutStoredAddress(std::string_view stored, std::size_t width) {
  if (stored.size() <= width) return std::string(stored);
  std::size_t end = width;
  // Not inside a "%XX" escape.
  if (end >= 1 && stored[end - 1] == '%') {
    end -= 1;
  } else if (end >= 2 && stored[end - 2] == '%') {
    end -= 2;
  }
  // Not inside the escapes of one UTF-8 character: drop trailing escapes of
  // continuation bytes and the lead byte they belong to when incomplete.
  std::size_t continuation = 0;
  std::size_t at = end;
  while (at >= 3 && stored[at - 3] == '%' && isHexByte(stored[at - 2]) &&
         isHexByte(stored[at - 1])) {
    const int byte = hexValue(static_cast<unsigned char>(stored[at - 2])) * 16 +
                     hexValue(static_cast<unsigned char>(stored[at - 1]));
    if ((byte & 0xC0) == 0x80) {
      ++continuation;
      at -= 3;
      continue;
    }
    const std::size_t expected = (byte & 0xE0) == 0xC0   ? 1
                                 : (byte & 0xF0) == 0xE0 ? 2
                                 : (byte & 0xF8) == 0xF0 ? 3
                                                         : 0;
    if (expected != 0 && continuation < expected) end = at - 3;
    break;
  }
  return std::string(stored.substr(0, end));
}

QString decodeAddress(std::string_view stored) {
  stored = withoutPadding(stored);
  if (readsAsLatin1(stored, false))
    return QString::fromLatin1(stored.data(), static_cast<qsizetype>(stored.size()));
  return ansiToQString(stored);
}

}  // namespace vellico::platform
