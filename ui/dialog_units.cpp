#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <algorithm>

namespace vellico::ui {

DialogUnits::DialogUnits(const QFont& font) {
  QFontMetrics metrics(font);
  char_width_ = std::max(1, metrics.averageCharWidth());
  char_height_ = std::max(1, metrics.height());
}

// Rounded to the nearest pixel, as the units are fractions of a character.
int DialogUnits::x(int units) const {
  return (units * char_width_ + 2) / 4;
}
int DialogUnits::y(int units) const {
  return (units * char_height_ + 4) / 8;
}

}  // namespace vellico::ui
