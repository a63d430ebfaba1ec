// The end of the desktop session (SIGTERM, the session manager's order to
// quit): every open window closes as its close box would, innermost first,
// so that a form or the capture window stores nothing half-typed, and the
// program ends with status 0.
#pragma once

namespace vellico::app {

// Ends every window's loop (QCoreApplication::exit). Should the program not
// have ended 1.8 s later (a box that asks again, say), it ends then anyway
// with status 0: the tables are crash-safe, and the session would kill it
// soon. Repeated calls change nothing.
void endWithTheSession();

}  // namespace vellico::app
