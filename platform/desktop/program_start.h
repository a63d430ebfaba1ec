// Starting a program directly, through posix_spawnp: no shell, the words go
// to the program as its arguments exactly as given.
//
// The child starts with no blocked signals and the default action for every
// signal, and its exit is collected in the background so that no zombie is
// left. When the display platform was forced for this process
// (display_platform.h), that choice is not passed on to the child.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vellico::platform {

// Starts words[0] (looked up in PATH unless it holds a '/') with `words` as
// its argv, in `directory` when it is not empty. Returns 0 once the program
// has started, else the errno of the failure (ENOENT, EACCES, ENOEXEC, ...).
// EINVAL when `words` is empty.
int startProgram(const std::vector<std::string>& words, const std::string& directory = {});

// The same; `exited` is called with the program's wait status once it has
// ended, on a thread of its own.
int startProgram(const std::vector<std::string>& words, const std::string& directory,
                 std::function<void(int waitStatus)> exited);

}  // namespace vellico::platform
