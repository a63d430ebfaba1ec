#pragma once

#include <string>
#include <vector>

#include "ui/event.h"
#include "ui/window.h"

namespace vellico::ui::testing {

// One event as a loop saw it, in a form that is easy to compare.
struct Seen {
  Event event;
  int field = 0;
  std::size_t entry = 0;
  bool operator==(const Seen&) const = default;
};

inline std::string describe(const std::vector<Seen>& seen) {
  std::string out;
  for (const Seen& s : seen) {
    out.append(eventName(s.event));
    if (s.field != 0) {
      out.append("(").append(std::to_string(s.field)).append(":");
      out.append(std::to_string(s.entry)).append(")");
    }
    out.append(" ");
  }
  return out;
}

// Events that depend on the platform's window manager rather than on the
// program; tests of event order leave them out unless they look for them.
inline bool isFocusEvent(Event e) {
  return e == Event::GainFocus || e == Event::LoseFocus || e == Event::Selected;
}

}  // namespace vellico::ui::testing
