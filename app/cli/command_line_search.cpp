// vellico search [--data DIR] [--json] WORD...
//
// Matches as the program's find does (app/find/bookmark_find.h) on the whole
// texts, each in the field rule's form, so that a word in any script finds
// the title that holds it; the folder is its whole path, so a word names any
// folder above the bookmark too.
#include <cerrno>
#include <cstring>

#include "app/cli/command_line_commands.h"
#include "app/cli/command_line_data_folder.h"
#include "app/cli/command_line_error.h"
#include "app/cli/command_line_output.h"
#include "app/cli/command_line_repository.h"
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

  CommandData data("search", dataFolderOf(options.data), repository::OpenMode::kReadOnly);
  const repository::Snapshot snapshot = data.load();
  BookmarkPrinter printer(stdout, options.json);
  for (const repository::Bookmark& bookmark : snapshot.bookmarks) {
    const std::string title = platform::encodeFieldText(bookmark.title);
    const std::string address = platform::encodeAddress(bookmark.address);
    const std::string notes = platform::encodeFieldText(bookmark.notes);
    const std::string folders =
        platform::encodeFieldText(snapshot.path(bookmark.folder).join(QLatin1String(" / ")));
    // An address is found as stored and as shown decoded.
    const std::string shownAddress = platform::displayedAddressForFinding(address);
    if (words.matches({title, address, notes, folders, shownAddress})) {
      printer.print(snapshot, bookmark);
    }
  }
  if (!printer.finish())
    throw CommandError(std::string("standard output: ") + std::strerror(errno));
  return printer.count() == 0 ? kCommandFoundNothing : kCommandDone;
}

}  // namespace vellico::app
