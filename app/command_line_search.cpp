// vellico search [--data DIR] [--json] WORD...
#include <cerrno>
#include <cstring>

#include "app/command_line_commands.h"
#include "app/command_line_data_folder.h"
#include "app/command_line_error.h"
#include "app/command_line_output.h"
#include "app/command_line_records.h"
#include "app/command_line_tables.h"

namespace vellico::app {

int runSearch(const CommandOptions& options) {
  const std::filesystem::path folder = dataFolderOf(options.data);
  enterDataFolder(folder, false);
  // The last argument keeps missing data files from being created. If a table cannot be opened,
  // the constructor closes what it had opened and lets the error go on.
  CommandTables tables("search", folder.string(), false);
  throw CommandError("search is not wired to the program's find yet");
}

}  // namespace vellico::app
