// One capture per copied text across all running copies of one user: the
// copy whose clipboard check sees a new text first claims it, in a file of
// the runtime folder (runtime_folder.h) that holds a digest of the display
// and the text last claimed; a copy that finds the text claimed already
// leaves it to the one that did. Every new text is claimed, addresses or
// not, so that an address copied again after another text is new again.
#pragma once

#include <QString>

namespace vellico::app {

// True when this copy is the first to see `text` on this display since the
// clipboard last held another (so it may offer it); false when another copy
// claimed it. Without a runtime folder, or when the file cannot be used,
// every copy claims it (true).
bool claimClipboardText(const QString& text);

}  // namespace vellico::app
