// The command line of `vellico`: import, export, add, list and search on the
// data files, answered on the terminal without a display and beside a
// running copy of the program (the files are shared through the store's
// locks; the window shows the changes when it next gains the focus).
#pragma once

#include <string_view>

namespace vellico::app {

// True when `word` names a command ("import", "export", "add", "list", "search").
bool isCommandWord(std::string_view word);

// Runs the command argv[1] with the words after it and returns the exit
// status: 0 done, 1 `search` found nothing, 2 an error, told in one line on
// standard error. REQUIRES: isCommandWord(argv[1]).
int runCommandLine(int argc, char** argv);

}  // namespace vellico::app
