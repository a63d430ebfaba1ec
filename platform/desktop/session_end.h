// The end of the desktop session, delivered to the window chains.
//
// A window procedure expects two messages: kWmQueryEndSession (17), "may the
// session end?", and then kWmEndSession (22) with wParam 1, "it ends now",
// after which the program closes itself. They reach every window with a
// procedure of its own, in handle order:
//   - the session manager's request to commit data (Qt's commitDataRequest)
//     is the question: 17 only, since a session manager also asks at mere
//     checkpoints; a refusal (0) cancels the shutdown where the manager
//     allows it;
//   - the session manager's order to quit (Qt's Quit event on the
//     application) is the end: 22, after 17 unless the request came first;
//   - SIGTERM, which desktops and init systems send before they kill what is
//     left, is both: 17, then 22 (wParam 0 after a refusal).
// When no window has a procedure of its own, nothing in the program would
// react: the session manager's messages are left to Qt, and SIGTERM ends the
// process as it would without a handler.
//
// SIGTERM is caught through a self-pipe: the handler only writes one byte;
// the messages go out later from the event loop, on the GUI thread.
#pragma once

namespace vellico::platform {

// REQUIRES: a QGuiApplication exists; GUI thread. Calling it again for the
// same application changes nothing.
// Returns false when the signal pipe cannot be set up (the session manager's
// messages are still handled).
bool installSessionEndHandling();

// Sends 17 then 22 as for SIGTERM; returns true when the session may end (no
// procedure answered 0 to 17).
bool deliverSessionEnd();

}  // namespace vellico::platform
