// vellico list [--data DIR] [--folder F] [--json]
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli/command_line_commands.h"
#include "app/cli/command_line_data_folder.h"
#include "app/cli/command_line_error.h"
#include "app/cli/command_line_output.h"
#include "app/cli/command_line_records.h"
#include "app/cli/command_line_tables.h"
#include "app/cli/command_line_text.h"
#include "data/table_declarations.h"
#include "repository/field_text.h"
#include "runtime/fixed_text.h"

namespace vellico::app {

int runList(const CommandOptions& options) {
  if (options.folder && runtime::trimTrailingBlanks(*options.folder).empty()) {
    throw CommandError("--folder names no folder");
  }
  const std::filesystem::path folder = dataFolderOf(options.data);
  enterDataFolder(folder, false);
  CommandTables tables("list", folder.string(), false);
  BookmarkPrinter printer(stdout, options.json);
  const auto print = [&printer](const StoredBookmark& bookmark) { printer.print(bookmark); };
  if (options.folder) {
    const std::string wanted =
        platform::encodeFieldText(argumentText("--folder", *options.folder), data::kVelFolder.width)
            .bytes;
    // Bookmarks of a folder that was renamed or deleted keep its old name;
    // they are listed under it all the same.
    const bool known = storedFolderName(tables, wanted).has_value();
    forEachBookmarkIn(tables, wanted, print);
    if (!known && printer.count() == 0) {
      throw CommandError(tables.where() + ": no folder '" + *options.folder + "'");
    }
  } else {
    forEachBookmark(tables, print);
  }
  if (!printer.finish())
    throw CommandError(std::string("standard output: ") + std::strerror(errno));
  return kCommandDone;
}

}  // namespace vellico::app
