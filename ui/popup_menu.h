#pragma once

#include <string_view>

namespace vellico::ui {

// Shows a popup menu at the mouse. `items` are separated by "|"; an item "-"
// is a separator line; "&" marks an item's access letter; trailing blanks of
// an item are not shown. Returns the number
// of the chosen item, counting selectable items only from 1, or 0 when the
// menu was dismissed.
int popup(std::string_view items);

}  // namespace vellico::ui
