#include "repository/address_display.h"

#include <QUrl>

#include "repository/field_text.h"

namespace vellico::platform {
namespace {

std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Only escapes and IDNA hosts have another display form: most addresses
// are shown without parsing them.
bool mayDecode(std::string_view stored) {
  if (stored.find('%') != std::string_view::npos) return true;
  for (std::size_t at = stored.find("-"); at != std::string_view::npos;
       at = stored.find('-', at + 1)) {
    if (at >= 2 && at + 1 < stored.size() && stored[at + 1] == '-' &&
        (stored[at - 1] == 'n' || stored[at - 1] == 'N') &&
        (stored[at - 2] == 'x' || stored[at - 2] == 'X')) {
      return true;
    }
  }
  return false;
}

}  // namespace

QString displayedAddress(std::string_view stored) {
  stored = withoutTrailingBlanks(stored);
  const QString asStored = decodeAddress(stored);
  if (!mayDecode(stored)) return asStored;
  // A scheme-less "www..." address would have its host read as a path; one
  // is lent for the parse, as storing does.
  const QString lent = QStringLiteral("http://");
  const bool lendScheme =
      asStored.startsWith(QLatin1String("www"), Qt::CaseInsensitive) &&
      QUrl::fromEncoded(QByteArray(stored.data(), static_cast<qsizetype>(stored.size())))
          .scheme()
          .isEmpty();
  const QByteArray encoded = (lendScheme ? lent.toLatin1() : QByteArray()) +
                             QByteArray(stored.data(), static_cast<qsizetype>(stored.size()));
  const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
  if (!url.isValid()) return asStored;
  QString shown = url.toDisplayString();
  if (lendScheme) {
    if (!shown.startsWith(lent)) return asStored;
    shown.remove(0, lent.size());
  }
  return encodeAddress(shown) == stored ? shown : asStored;
}

std::string displayedAddressForFinding(std::string_view stored) {
  stored = withoutTrailingBlanks(stored);
  if (!mayDecode(stored)) return {};
  const QString shown = displayedAddress(stored);
  if (shown == decodeAddress(stored)) return {};
  return encodeFieldText(shown);
}

}  // namespace vellico::platform
