#pragma once

namespace vellico::ui {

// What happened, as a window's event loop sees it. Window events have no
// control (field 0); control events name the control concerned.
enum class Event {
  None,
  // Window events.
  OpenWindow,   // first event after the window was opened
  GainFocus,    // the window became the active window
  LoseFocus,    // another window became active
  Timer,        // the window's timer fired (at most one pending at a time)
  Iconized,     // the window has become minimised
  Restored,     // the window was restored (posted, or by the user)
  Sized,        // the window changed its size after it was shown
  CloseWindow,  // close request: the next accept() ends the loop
  Completed,    // an accept-all pass found no control rejected
  // Control events.
  Accepted,      // button pressed, menu item chosen, entry or list accepted
  Rejected,      // a control's text does not fit its display format
  Selected,      // a control received the keyboard focus
  NewSelection,  // a list's or a tab sheet's selected entry changed
  TabChanging,   // a tab sheet is about to show another page
  Expanded,      // a tree entry was expanded (entry())
  Contracted,    // a tree entry was collapsed (entry())
  AlertKey,      // an alerted key reached the control (keyCode())
  Changed,       // an entry that reports changes was typed into
  Dropped,       // a tree entry (draggedEntry()) was dropped on another (entry())
};

const char* eventName(Event event);

}  // namespace vellico::ui
