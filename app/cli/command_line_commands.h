// One function per command; each returns its exit status or throws
// CommandError. The options have been checked for their number of operands.
#pragma once

#include "app/cli/command_line_options.h"

namespace vellico::app {

inline constexpr int kCommandDone = 0;
inline constexpr int kCommandFoundNothing = 1;
inline constexpr int kCommandFailed = 2;

int runImport(const CommandOptions& options);
int runExport(const CommandOptions& options);
int runAdd(const CommandOptions& options);
int runList(const CommandOptions& options);
int runSearch(const CommandOptions& options);

}  // namespace vellico::app
