// The user's runtime folder, where running copies of the program meet: the
// desktop's $XDG_RUNTIME_DIR (local to this machine, the user's only), or
// /tmp/vellico-<uid> made for it (0700) where the session sets none.
#pragma once

#include <QString>

namespace vellico::app {

// An empty text when neither can be used.
QString runtimeFolder();

}  // namespace vellico::app
