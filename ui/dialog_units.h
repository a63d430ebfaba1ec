#pragma once

#include <QFont>
#include <QPoint>
#include <QSize>

namespace vellico::ui {

// Window layouts are given in dialog units of the window's font: one
// horizontal unit is a quarter of the font's average character width, one
// vertical unit an eighth of its character height.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  int x(int units) const;
  int y(int units) const;
  QPoint point(int x_units, int y_units) const { return {x(x_units), y(y_units)}; }
  QSize size(int w_units, int h_units) const { return {x(w_units), y(h_units)}; }

  int averageCharWidth() const { return char_width_; }
  int charHeight() const { return char_height_; }

 private:
  int char_width_;
  int char_height_;
};

}  // namespace vellico::ui
