// One desktop copy of the program per user, display and data folder.
//
// The first copy holds a lock in the runtime folder (runtime_folder.h) and
// listens on a local socket beside it. A later start on the same display
// with the same data folder finds the lock held, asks the first copy to come
// forward and ends. Another data folder (`vellico --data DIR`) or another
// display makes another copy; copies on other machines sharing the data
// folder never meet here, since the runtime folder is local.
#pragma once

#include <functional>

namespace vellico::app {

enum class CopyStart {
  kFirst,         // this copy runs; later starts reach `comeForward`
  kAskedForward,  // another copy runs here and was asked to come forward
  kOtherSilent,   // another copy holds the lock but did not answer
};

// REQUIRES: a QCoreApplication exists; GUI thread; the current directory is
// the data folder. Without a runtime folder every copy counts as the first.
CopyStart startAsTheDesktopCopy(std::function<void()> comeForward);

}  // namespace vellico::app
