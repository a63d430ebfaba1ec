// The open-file dialog, over QFileDialog.
//
// The filter list is written as pairs of description and pattern separated
// by '|' ("All Files|*.*|Text|*.txt;*.log"); "*.*" means every file, as it
// does where such lists come from, including names without a dot. Only an
// existing file can be chosen, and the process's current directory is the
// same afterwards.
#pragma once

#include "platform/desktop/win_types.h"

class QWidget;

namespace vellico::platform {

struct OPENFILENAME {
  QWidget* owner = nullptr;  // the dialog is modal over this window
  const char* lpstrFilter = nullptr;
  const char* lpstrTitle = nullptr;
  char* lpstrFile = nullptr;  // in: initial file name or empty; out: chosen path
  UINT nMaxFile = 0;          // size of lpstrFile in bytes
};

// REQUIRES: a QApplication exists; GUI thread.
// Shows the dialog; on a choice copies the chosen file's full path into
// lpstrFile (cut to nMaxFile - 1 bytes, NUL-terminated) and returns kTrue.
// Cancelling returns kFalse and leaves lpstrFile alone, as does a call
// without a buffer.
BOOL GetOpenFileNameA(OPENFILENAME* request);

}  // namespace vellico::platform
