/*
 * Maps an event to the spelling of its enumerator. The names are string literals, so the pointer
 * stays valid and the caller must not free it.
 */
#include "ui/event.h"

namespace vellico::ui {

const char* eventName(Event event) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out
  // an event added without a name.
  switch (event) {
    case Event::None:
      return "None";
    case Event::OpenWindow:
      return "OpenWindow";
    case Event::GainFocus:
      return "GainFocus";
    case Event::LoseFocus:
      return "LoseFocus";
    case Event::Timer:
      return "Timer";
    case Event::Iconized:
      return "Iconized";
    case Event::Restored:
      return "Restored";
    case Event::Sized:
      return "Sized";
    case Event::CloseWindow:
      return "CloseWindow";
    case Event::Completed:
      return "Completed";
    case Event::Accepted:
      return "Accepted";
    case Event::Rejected:
      return "Rejected";
    case Event::Selected:
      return "Selected";
    case Event::NewSelection:
      return "NewSelection";
    case Event::TabChanging:
      return "TabChanging";
    case Event::Expanded:
      return "Expanded";
    case Event::Contracted:
      return "Contracted";
    case Event::Changed:
      return "Changed";
    case Event::Dropped:
      return "Dropped";
    case Event::AlertKey:
      return "AlertKey";
  }
  // Reached only by a value that is no enumerator, such as one cast from an integer.
  return "?";
}

}  // namespace vellico::ui
