// The store's report of an inconsistency in its own structures or of a use
// against its rules: a "Runtime error" box naming the check by number, then
// the end of the process with exit code 2.
//
// The store must not depend on a window system, so the box is drawn by a
// hook the application installs. Without one the report goes to stderr.
// Tests install a hook that throws, to observe the number instead of ending.
#pragma once

#include <functional>
#include <string>

namespace vellico::store {

inline constexpr const char* kInternalErrorCaption = "Runtime error";

// Receives the check's number, the caption and the text of the report. If
// the hook returns, the process ends with exit code 2.
using InternalErrorHook =
    std::function<void(int line, const std::string& caption, const std::string& text)>;

// Installs `hook` (an empty one restores the stderr report); returns the previous one.
InternalErrorHook setInternalErrorHook(InternalErrorHook hook);

// "Internal error : store line " + line.
std::string internalErrorText(int line);

// Reports the failed check `line` and ends the process.
[[noreturn]] void internalError(int line);

}  // namespace vellico::store
