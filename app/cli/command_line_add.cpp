// vellico add [--data DIR] [--title T] [--folder A/B/C] [--tags T,U] [--notes N] ADDRESS
//
// The missing folders of the path and the bookmark are written in one
// transaction over every table, with the windows' 2-second lock wait, so a
// running copy never sees the one without the other.
#include <cstdio>
#include <optional>
#include <string>

#include "app/cli/command_line_commands.h"
#include "app/cli/command_line_data_folder.h"
#include "app/cli/command_line_error.h"
#include "app/cli/command_line_folder_path.h"
#include "app/cli/command_line_output.h"
#include "app/cli/command_line_repository.h"
#include "app/cli/command_line_text.h"
#include "app/fetch/title_fetch.h"
#include "app/find/address_match.h"
#include "app/find/web_address.h"
#include "data/table_declarations.h"
#include "repository/field_text.h"

namespace vellico::app {
namespace {

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Titles, folder names, tags and addresses are one line; notes may hold
// lines and tabs.
void refuseControls(std::string_view what, std::string_view text, bool linesAllowed) {
  for (const char c : text) {
    if (!isControl(c)) continue;
    if (linesAllowed && (c == '\n' || c == '\t' || c == '\r')) continue;
    throw CommandError(std::string(what) + " holds a control character");
  }
}

// As the capture window does, says where the same address is kept already
// (the first one in the tree's order); the bookmark is added all the same.
void noteKeptAddress(const repository::KeptAddress& kept) {
  const QString folder =
      kept.path.isEmpty() ? QLatin1String(repository::kUnfiledCaption) : kept.path.join(" / ");
  std::fprintf(stderr, "vellico add: already in %s: %s\n",
               oneLineField(folder.toUtf8().toStdString()).c_str(),
               oneLineField(kept.bookmark.title.toUtf8().toStdString()).c_str());
}

QStringList tagsOf(const QString& text) {
  QStringList tags;
  for (const QString& tag : text.split(QLatin1Char(',')))
    if (!tag.trimmed().isEmpty()) tags << tag.trimmed();
  return tags;
}

}  // namespace

int runAdd(const CommandOptions& options) {
  const QString address = argumentText("the address", options.operands.front());
  refuseControls("the address", options.operands.front(), false);
  if (address.trimmed().isEmpty()) throw CommandError("the address is empty");
  if (!isStorableAddress(options.operands.front())) {
    throw CommandError("\"" + options.operands.front() +
                       "\" is not a web address (http://, https:// or www. and a host, no blanks)");
  }
  if (options.title) refuseControls("--title", *options.title, false);
  if (options.folder) refuseControls("--folder", *options.folder, false);
  if (options.tags) refuseControls("--tags", *options.tags, false);
  if (options.notes) refuseControls("--notes", *options.notes, true);
  QStringList path;
  if (options.folder) path = folderPathOf("--folder", argumentText("--folder", *options.folder));
  if (isUnfiledPath(path)) path.clear();

  // A cut address would open another page; it is refused instead.
  if (platform::encodeAddress(address.trimmed()).size() > data::kVelAddress.width) {
    throw CommandError("the address is longer than its field of " +
                       std::to_string(data::kVelAddress.width) + " characters");
  }
  repository::Bookmark bookmark;
  bookmark.address = address.trimmed();
  // Without a title the page's own is asked for; failing that, the address
  // says more than an empty line in the tree.
  QString fetched;
  if (!options.title && !options.noFetch) fetched = fetchTitleAndWait(address).title;
  bookmark.title = options.title        ? argumentText("--title", *options.title)
                   : !fetched.isEmpty() ? fetched
                                        : address.trimmed();
  if (options.notes) bookmark.notes = argumentText("--notes", *options.notes);
  if (options.tags) bookmark.tags = tagsOf(argumentText("--tags", *options.tags));

  CommandData data("add", dataFolderOf(options.data), repository::OpenMode::kReadWriteCreate);
  // A writer waits for the locks as long as the windows do, not as readers.
  const repository::Outcome<std::optional<repository::KeptAddress>> kept =
      data.repository().keptAt(bookmark.address);
  data.check(kept.result);
  if (*kept.value) noteKeptAddress(**kept.value);
  data.check(data.repository().addBookmark(bookmark, path).result);
  return kCommandDone;
}

}  // namespace vellico::app
