// vellico search [--data DIR] [--json] WORD...
//
// Matches as the program's find does (app/bookmark_find.h), on the texts as
// stored: the words are encoded by the same field rule as the texts, so a
// word in any script finds the title that holds it.
#include <cerrno>
#include <cstring>

#include "app/cli/command_line_commands.h"
#include "app/cli/command_line_data_folder.h"
#include "app/cli/command_line_error.h"
#include "app/cli/command_line_output.h"
#include "app/cli/command_line_records.h"
#include "app/cli/command_line_tables.h"
#include "app/cli/command_line_text.h"
#include "app/find/bookmark_find.h"
#include "repository/address_display.h"
#include "repository/field_text.h"

namespace vellico::app {

int runSearch(const CommandOptions& options) {
  QString text;
  for (const std::string& word : options.operands) {
    text += argumentText("WORD", word) + QLatin1Char(' ');
  }
  const FindWords words(platform::encodeFieldText(text));

  const std::filesystem::path folder = dataFolderOf(options.data);
  enterDataFolder(folder, false);
  CommandTables tables("search", folder.string(), false);
  BookmarkPrinter printer(stdout, options.json);
  forEachBookmark(tables, [&](const StoredBookmark& bookmark) {
    // An address is found as stored and as shown decoded.
    const std::string shownAddress = platform::displayedAddressForFinding(bookmark.address);
    if (words.matches(
            {bookmark.title, bookmark.address, bookmark.notes, bookmark.folder, shownAddress})) {
      printer.print(bookmark);
    }
  });
  if (!printer.finish())
    throw CommandError(std::string("standard output: ") + std::strerror(errno));
  return printer.count() == 0 ? kCommandFoundNothing : kCommandDone;
}

}  // namespace vellico::app
