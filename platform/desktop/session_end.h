// The end of the desktop session, delivered to the window chains.
//
// Two sources end a session: the session manager's request (Qt's
// commitDataRequest) and SIGTERM, which desktops and init systems send
// before they kill what is left. Either is turned into the two messages a
// window procedure expects: kWmQueryEndSession (17) to every window with a
// procedure installed, then, unless one of them answered 0, kWmEndSession
// (22, wParam 1) to each of them. The procedures close the program from
// there. When no window has a procedure of its own, nothing in the program
// would react: the session manager's request is left to Qt, and SIGTERM
// ends the process as it would without a handler.
//
// SIGTERM is caught through a self-pipe: the handler only writes one byte;
// the messages go out later from the event loop, on the GUI thread.
#pragma once

namespace vellico::platform {

// REQUIRES: a QGuiApplication exists; call once, on the GUI thread.
// Returns false when the signal pipe cannot be set up (the session manager's
// request is still handled).
bool installSessionEndHandling();

// Sends 17 then 22 as described above; returns true when the session may
// end (no procedure answered 0 to 17). After a refusal 22 goes out with
// wParam 0 ("not ending").
bool deliverSessionEnd();

}  // namespace vellico::platform
