/*
 * Fills ControlSpec values from plain arguments, one control per call. A private helper sets what
 * all kinds have in common, and builders for kinds with more to say add those fields to its result
 * before returning it. No builder depends on an earlier call, so they can run in any order.
 * Numbers are stored exactly as given.
 */
#include "ui/window_spec.h"

#include <utility>

namespace vellico::ui {
namespace {

// Keeps the common assignments in one place: a field that all kinds take belongs here, one for a
// single kind in its builder. The last four ints share a type, so a swapped pair still compiles.
ControlSpec placed(ControlKind kind, int id, std::string text, int x, int y, int w, int h) {
  ControlSpec spec;
  spec.kind = kind;
  spec.id = id;
  spec.text = std::move(text);
  spec.x = x;
  spec.y = y;
  spec.width = w;
  spec.height = h;
  return spec;
}

}  // namespace

ControlSpec fixedText(int id, std::string text, int x, int y, int w, int h) {
  return placed(ControlKind::FixedText, id, std::move(text), x, y, w, h);
}

ControlSpec prompt(int id, std::string text, int x, int y, int w, int h) {
  return placed(ControlKind::Prompt, id, std::move(text), x, y, w, h);
}

ControlSpec entry(int id, TextVariable variable, std::size_t chars, int x, int y, int w, int h) {
  // The braces pass an empty string as the text; the entry's content is tied to the variable
  // instead.
  ControlSpec spec = placed(ControlKind::Entry, id, {}, x, y, w, h);
  spec.text_variable = variable;
  spec.chars = chars;
  return spec;
}

ControlSpec textBox(int id, TextVariable variable, int x, int y, int w, int h) {
  ControlSpec spec = placed(ControlKind::TextBox, id, {}, x, y, w, h);
  spec.text_variable = variable;
  return spec;
}

ControlSpec button(int id, std::string label, int x, int y, int w, int h) {
  return placed(ControlKind::Button, id, std::move(label), x, y, w, h);
}

ControlSpec image(int id, std::string file, int x, int y) {
  return placed(ControlKind::Image, id, std::move(file), x, y, 0, 0);
}

ControlSpec box(int id, std::int32_t colour, int x, int y, int w, int h) {
  ControlSpec spec = placed(ControlKind::Box, id, {}, x, y, w, h);
  spec.colour = colour;
  return spec;
}

ControlSpec list(int id, ListBinding entries, int x, int y, int w, int h) {
  ControlSpec spec = placed(ControlKind::List, id, {}, x, y, w, h);
  // The parameter is already this function's own copy, so moving it avoids a second one; it must
  // not be read afterwards.
  spec.list = std::move(entries);
  return spec;
}

ControlSpec tree(int id, ListBinding entries, int x, int y, int w, int h) {
  ControlSpec spec = placed(ControlKind::Tree, id, {}, x, y, w, h);
  spec.list = std::move(entries);
  return spec;
}

// Five ints in a row, with the row count ahead of the position: 6, 10, 20, 80, 12 means 6 rows at
// 10, 20, sized 80 by 12.
ControlSpec dropList(int id, ListBinding entries, TextVariable variable, int drop_rows, int x,
                     int y, int w, int h) {
  ControlSpec spec = placed(ControlKind::DropList, id, {}, x, y, w, h);
  spec.list = std::move(entries);
  spec.text_variable = variable;
  spec.drop_rows = drop_rows;
  return spec;
}

ControlSpec tabSheet(int id, std::vector<std::string> pages, int x, int y, int w, int h) {
  ControlSpec spec = placed(ControlKind::TabSheet, id, {}, x, y, w, h);
  spec.pages = std::move(pages);
  return spec;
}

ControlSpec progressBar(int id, NumberVariable variable, int low, int high, int x, int y, int w,
                        int h) {
  ControlSpec spec = placed(ControlKind::Progress, id, {}, x, y, w, h);
  spec.number_variable = variable;
  // The range comes before the position: 0, 50, 10, 20 means a range of 0 to 50 at 10, 20.
  spec.range_low = low;
  spec.range_high = high;
  return spec;
}

}  // namespace vellico::ui
