// The store's calls out to the desktop: its internal-error report shows the
// "Runtime error" box before the store ends the process with 2, and a lock
// wait that retries lets Qt look at its event queue between attempts.
#pragma once

namespace vellico::app {

// REQUIRES: a QApplication exists; GUI thread.
void installStoreHooks();

}  // namespace vellico::app
