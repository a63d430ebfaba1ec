/*
 * Turns plain arguments into ControlDescription values, the records a WindowDescription lists in
 * its controls. Each builder goes through placed() for the kind, id, text and rectangle, then sets
 * the extra fields its kind needs; the others keep the struct's defaults. Results come back by
 * value, so chained setters such as hide() or onPage() can follow in the same expression. No
 * widget is made here, and calls share no state.
 */
#include "ui/window_description.h"

#include <utility>

namespace vellico::ui {
namespace {

ControlDescription placed(ControlKind kind, int id, std::string text, int x, int y, int w, int h) {
  ControlDescription description;
  description.kind = kind;
  description.id = id;
  description.text = std::move(text);
  description.x = x;
  description.y = y;
  description.width = w;
  description.height = h;
  return description;
}

}  // namespace

ControlDescription fixedText(int id, std::string text, int x, int y, int w, int h) {
  return placed(ControlKind::FixedText, id, std::move(text), x, y, w, h);
}

ControlDescription prompt(int id, std::string text, int x, int y, int w, int h) {
  return placed(ControlKind::Prompt, id, std::move(text), x, y, w, h);
}

ControlDescription entry(int id, TextVariable variable, std::size_t chars, int x, int y, int w,
                         int h) {
  ControlDescription description = placed(ControlKind::Entry, id, {}, x, y, w, h);
  description.text_variable = variable;
  // Zero leaves the limit to the variable; 12 stops typing at 12 characters.
  description.chars = chars;
  return description;
}

ControlDescription textBox(int id, TextVariable variable, int x, int y, int w, int h) {
  ControlDescription description = placed(ControlKind::TextBox, id, {}, x, y, w, h);
  description.text_variable = variable;
  return description;
}

ControlDescription button(int id, std::string label, int x, int y, int w, int h) {
  return placed(ControlKind::Button, id, std::move(label), x, y, w, h);
}

ControlDescription image(int id, std::string file, int x, int y) {
  // The zero width and height select the picture's natural size, so image(7, "a.png", 10, 20)
  // fixes only the corner at 10, 20.
  return placed(ControlKind::Image, id, std::move(file), x, y, 0, 0);
}

ControlDescription box(int id, std::int32_t colour, int x, int y, int w, int h) {
  ControlDescription description = placed(ControlKind::Box, id, {}, x, y, w, h);
  // Blue is the high byte: pure red is 0x000000FF, pure blue 0x00FF0000.
  description.colour = colour;
  return description;
}

ControlDescription list(int id, ListBinding entries, int x, int y, int w, int h) {
  ControlDescription description = placed(ControlKind::List, id, {}, x, y, w, h);
  // A binding holds a pointer to its list, and those made by bindList() also capture it by
  // reference, so the list must outlive this description.
  description.list = std::move(entries);
  return description;
}

ControlDescription tree(int id, ListBinding entries, int x, int y, int w, int h) {
  ControlDescription description = placed(ControlKind::Tree, id, {}, x, y, w, h);
  description.list = std::move(entries);
  return description;
}

ControlDescription dropList(int id, ListBinding entries, TextVariable variable, int drop_rows,
                            int x, int y, int w, int h) {
  ControlDescription description = placed(ControlKind::DropList, id, {}, x, y, w, h);
  description.list = std::move(entries);
  description.text_variable = variable;
  description.drop_rows = drop_rows;
  return description;
}

ControlDescription tabSheet(int id, std::vector<std::string> pages, int x, int y, int w, int h) {
  ControlDescription description = placed(ControlKind::TabSheet, id, {}, x, y, w, h);
  // onPage() counts these titles from 0: with tab sheet 3 and pages {"A", "B"}, onPage(3, 1) puts
  // a control on "B". The sheet needs a nonzero id, because tab 0 means no page.
  description.pages = std::move(pages);
  return description;
}

ControlDescription progressBar(int id, NumberVariable variable, int low, int high, int x, int y,
                               int w, int h) {
  ControlDescription description = placed(ControlKind::Progress, id, {}, x, y, w, h);
  description.number_variable = variable;
  // Replaces the default range of 0 to 100.
  description.range_low = low;
  description.range_high = high;
  return description;
}

}  // namespace vellico::ui
