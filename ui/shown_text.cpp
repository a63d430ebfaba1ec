/*
 * Hands each conversion between stored bytes and widget text to the repository's field text and
 * address functions; only the limit on shown characters is worked out here.
 */
#include "ui/shown_text.h"

#include "repository/address_display.h"
#include "repository/field_text.h"

namespace vellico::ui {

QString shownText(std::string_view text) {
  return platform::decodeFieldText(text);
}

QString shownText(std::string_view text, std::size_t characters) {
  QString shown = platform::decodeFieldText(text);
  if (characters == 0) return shown;
  qsizetype end = 0;
  for (std::size_t n = 0; n < characters && end < shown.size(); ++n) {
    // A surrogate pair counts as one character and stays whole: for "a", a pair and "b" with a
    // limit of 2, end goes to 1, then 3.
    end += shown[end].isHighSurrogate() && end + 1 < shown.size() ? 2 : 1;
  }
  shown.truncate(end);
  return shown;
}

std::string storedText(const QString& text) {
  return platform::encodeFieldText(text);
}

std::string storedText(const QString& text, std::size_t capacity) {
  return platform::encodeFieldText(text, capacity).bytes;
}

QString shownAddress(std::string_view text) {
  return platform::displayedAddress(text);
}

std::string storedAddress(const QString& text) {
  return platform::encodeAddress(text);
}

}  // namespace vellico::ui
