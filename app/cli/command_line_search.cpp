// vellico search [--data DIR] [--json] WORD...
//
// Matches as the program's find does (app/find/bookmark_find.h) on the whole
// texts, each in the field rule's form, so that a word in any script finds
// the title that holds it; the folder is its whole path, so a word names any
// folder above the bookmark too.
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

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
  BookmarkPrinter printer(stdout, options.json);
  // Each bookmark is matched as it comes, in the field rule's form, and
  // made a value only when it is printed.
  repository::Snapshot folders;
  std::unordered_map<repository::FolderId, std::string> pathTexts;  // the field rule's form
  data.loadFields(
      [&](const repository::Snapshot& read, std::size_t) {
        folders = read;
        for (const repository::Folder& folder : folders.folders)
          pathTexts.emplace(folder.id, platform::encodeFieldText(
                                           folders.path(folder.id).join(QLatin1String(" / "))));
      },
      [&](const repository::BookmarkFields& bookmark) {
        const auto path = pathTexts.find(bookmark.folder);
        const std::string_view folderPath =
            path == pathTexts.end() ? std::string_view() : std::string_view(path->second);
        // An address is found as stored and as shown decoded.
        const std::string shownAddress = platform::displayedAddressForFinding(bookmark.address);
        if (words.matches(
                {bookmark.title, bookmark.address, bookmark.notes, folderPath, shownAddress}))
          printer.print(folders, bookmark.values());
      });
  if (!printer.finish())
    throw CommandError(std::string("standard output: ") + std::strerror(errno));
  return printer.count() == 0 ? kCommandFoundNothing : kCommandDone;
}

}  // namespace vellico::app
