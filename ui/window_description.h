#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/bound_variable.h"
#include "ui/key_codes.h"
#include "ui/memory_list.h"

namespace vellico::ui {

// Descriptions from which windows are built. Positions and sizes are dialog
// units of the window's font; a width or height of 0 means the control's
// natural size. Controls are named by the program's own numbers (ids); id 0
// is for controls that the program never addresses.

struct FontDescription {
  std::string family;  // empty: the platform's default
  int points = 0;      // 0: the default size
  bool bold = false;
  bool fixedPitch = false;  // fall back to a fixed-pitch face when `family` is missing
};

// How one entry of a list or tree looks. Colours are 0x00BBGGRR, -1 for the
// control's default; icon 0 is none, otherwise an icon number of the control.
struct ListRow {
  std::string text;
  std::int32_t normalFg = -1;
  std::int32_t normalBg = -1;
  std::int32_t selectedFg = -1;
  std::int32_t selectedBg = -1;
  int icon = 0;
  // Tree level: 1 and up; 0 is a top line outside the folders' tree; -n is
  // level n, collapsed, with children that can be shown.
  std::int32_t level = 1;
};

// An in-memory list as a control shows it: the list and how one entry, by
// position, is displayed.
struct ListBinding {
  const ListBase* list = nullptr;
  std::function<ListRow(std::size_t position)> row;
  // When set, the entry's text where the list keeps it, read each time it
  // is shown instead of copied at every change of the list; row() then
  // leaves the text out. For lists that can hold a hundred thousand lines.
  std::function<std::string_view(std::size_t position)> text;
  // When set, what a pointer resting on the entry shows (a field text;
  // empty for nothing), asked for only then.
  std::function<std::string(std::size_t position)> tip;

  // The entry's text, by either way.
  std::string textOf(std::size_t position) const {
    return text ? std::string(text(position)) : row(position).text;
  }
};

template <typename Entry, typename Format>
ListBinding bindList(const MemoryList<Entry>& list, Format format) {
  return {
      &list, [&list, format](std::size_t position) { return format(list.at(position)); }, {}, {}};
}

// A list whose entries keep their texts: `look` gives all of a row but its
// text, `text` the entry's text without copying it.
template <typename Entry, typename Look, typename Text>
ListBinding bindListKeepingTexts(const MemoryList<Entry>& list, Look look, Text text) {
  return {
      &list,
      [&list, look](std::size_t position) { return look(list.at(position)); },
      [&list, text](std::size_t position) -> std::string_view { return text(list.at(position)); },
      {}};
}

enum class ControlKind {
  FixedText,  // a text the user cannot edit
  Prompt,     // a label whose "&" letter moves the focus to the next control
  Entry,      // single-line entry bound to a text variable
  TextBox,    // multi-line text bound to a text variable
  Button,
  Image,     // a picture file at its natural size
  Box,       // a rectangle drawn in a colour
  List,      // a list of an in-memory list's entries
  Tree,      // a list shown as a tree, with levels and expand/collapse boxes
  DropList,  // a drop-down list of an in-memory list's entries
  TabSheet,  // tabs; other controls belong to one of its pages
  Progress,  // a progress bar bound to a number variable
};

// How a control follows a window that is shown larger than described
// (maximised): flags of Follow, combined.
enum Follow : int {
  kStays = 0,
  kGrowsWide = 1,     // its width grows with the window's
  kGrowsHigh = 2,     // its height grows with the window's
  kMovesDown = 4,     // it keeps its distance from the window's bottom
  kStaysCentred = 8,  // it moves right by half the window's growth
};

struct ControlDescription {
  ControlKind kind = ControlKind::FixedText;
  int id = 0;
  std::string text;  // caption, prompt, picture file, button label
  int x = 0, y = 0, width = 0, height = 0;
  std::optional<FontDescription> font;
  TextVariable text_variable;
  NumberVariable number_variable;
  ListBinding list;
  std::size_t chars = 0;       // entry: most characters that can be typed (0: the variable's)
  std::size_t show_chars = 0;  // lists: characters shown per entry (0: all)
  int column_width = 0;        // lists: width of the column in units (0: the control's width)
  int drop_rows = 0;           // drop list: entries shown when opened
  std::string heading;         // drop list: heading above the opened list's column ("": none)
  std::int32_t colour = -1;    // box: frame colour 0x00BBGGRR
  int range_low = 0, range_high = 100;  // progress bar
  std::vector<std::string> pages;       // tab sheet: page titles
  int tab = 0, page = 0;                // on page `page` (from 0) of tab sheet `tab`; 0: on none
  bool hidden = false;
  bool disabled = false;
  bool address = false;  // entry, text box: holds an address (stored in its ASCII form)
  int follows = kStays;
  // Entry: reports Changed after the user's typing changed its text, once
  // for any number of keys that came before the loop looked.
  bool reports_changes = false;
  // Tree: entries can be dragged onto other entries (Dropped).
  bool drags_entries = false;
  // Entry: the display format; text for which it returns false is rejected.
  std::function<bool(const std::string&)> accepts;

  ControlDescription& hide() {
    hidden = true;
    return *this;
  }
  ControlDescription& disable() {
    disabled = true;
    return *this;
  }
  ControlDescription& holdsAddress() {
    address = true;
    return *this;
  }
  ControlDescription& withFont(FontDescription f) {
    font = std::move(f);
    return *this;
  }
  ControlDescription& onPage(int tab_id, int page_index) {
    tab = tab_id;
    page = page_index;
    return *this;
  }
  ControlDescription& following(int how) {
    follows = how;
    return *this;
  }
  ControlDescription& column(int width_units) {
    column_width = width_units;
    return *this;
  }
  ControlDescription& headed(std::string column_heading) {
    heading = std::move(column_heading);
    return *this;
  }
  ControlDescription& showing(std::size_t characters) {
    show_chars = characters;
    return *this;
  }
  ControlDescription& reportingChanges() {
    reports_changes = true;
    return *this;
  }
  ControlDescription& draggingEntries() {
    drags_entries = true;
    return *this;
  }
  ControlDescription& validatedBy(std::function<bool(const std::string&)> f) {
    accepts = std::move(f);
    return *this;
  }
};

// Control builders, one per kind.
ControlDescription fixedText(int id, std::string text, int x, int y, int w = 0, int h = 0);
ControlDescription prompt(int id, std::string text, int x, int y, int w = 0, int h = 0);
ControlDescription entry(int id, TextVariable variable, std::size_t chars, int x, int y, int w = 0,
                         int h = 0);
ControlDescription textBox(int id, TextVariable variable, int x, int y, int w, int h);
ControlDescription button(int id, std::string label, int x, int y, int w = 0, int h = 0);
ControlDescription image(int id, std::string file, int x, int y);
ControlDescription box(int id, std::int32_t colour, int x, int y, int w, int h);
ControlDescription list(int id, ListBinding entries, int x, int y, int w, int h);
ControlDescription tree(int id, ListBinding entries, int x, int y, int w, int h);
ControlDescription dropList(int id, ListBinding entries, TextVariable variable, int drop_rows,
                            int x, int y, int w, int h);
ControlDescription tabSheet(int id, std::vector<std::string> pages, int x, int y, int w, int h);
ControlDescription progressBar(int id, NumberVariable variable, int low, int high, int x, int y,
                               int w, int h);

struct MenuItem {
  enum class Kind { Item, Check, Separator };
  Kind kind = Kind::Item;
  int id = 0;
  std::string text;
  NumberVariable flag;  // check item: 1 checked, 0 not; choosing it flips the flag
  // A key that chooses the item anywhere in the window, shown beside it
  // ("Ctrl+N", in the key names of QKeySequence); empty for none.
  std::string shortcut;

  MenuItem& withShortcut(std::string keys) {
    shortcut = std::move(keys);
    return *this;
  }

  static MenuItem item(int id, std::string text) {
    return {Kind::Item, id, std::move(text), {}, {}};
  }
  static MenuItem check(int id, std::string text, NumberVariable flag) {
    return {Kind::Check, id, std::move(text), flag, {}};
  }
  static MenuItem separator() { return {Kind::Separator, 0, {}, {}, {}}; }
};

// A menu's and an item's "&" marks the letter that opens or chooses it with
// Alt; F10 opens a window's first menu.
struct MenuDescription {
  std::string text;
  std::vector<MenuItem> items;
};

struct FrameDescription {
  // A title bar; a frame without one gets no decorations from the window
  // manager at all, only a thin border of the runtime's own.
  bool caption = true;
  bool system_menu = true;  // and with it the close box
  bool minimize = true;
  bool maximize = false;  // without `resizable` a maximised window is the only larger size
  bool resizable = false;
};

struct WindowDescription {
  std::string title;
  // The button that Return presses from an entry, a drop list or an
  // address box (0: none), drawn as the default; and the one that Escape
  // presses (0: Escape cancels a dialog as its close box does).
  int default_button = 0;
  int cancel_button = 0;
  std::string icon;         // icon file or Qt resource; empty: none
  std::optional<int> x, y;  // absent: placed by the platform
  int width = 0, height = 0;
  FrameDescription frame;
  bool always_on_top = false;
  int timer = 0;  // hundredths of a second between timer events; 0: no timer
  FontDescription font;
  std::vector<MenuDescription> menus;
  std::vector<ControlDescription> controls;
};

}  // namespace vellico::ui
