/*
 * Walks the bookmark table and looks up folders through record buffers shared with the data layer.
 * A walk first sets its order or starting point, then each read puts one record in the buffer,
 * which is copied into strings for the visitor. The end of the table ends the walk; another error
 * leaves through tables.fail, which does not return. The table's position is shared as well, so a
 * visitor must not move it.
 */
#include "app/cli/command_line_records.h"

#include "data/table_declarations.h"
#include "data/warning_numbers.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "runtime/fixed_text.h"
#include "store/operations.h"

namespace vellico::app {
namespace {

using runtime::lastError;

// Copies the fields, because the next read overwrites the buffer.
StoredBookmark bufferedBookmark() {
  return StoredBookmark{
      std::string(data::velFolder().trimmed()), std::string(data::velTitle().trimmed()),
      std::string(data::velAddress().trimmed()), std::string(data::velNotes().trimmed())};
}

// Reads on from where the table was set; false at the end.
bool nextBookmark(const CommandTables& tables) {
  store::Next(data::bookmarkTable);
  if (lastError() == ErrorCode::kRecordNotAvailable) return false;
  if (lastError() != 0) tables.fail(data::WarningNumber::kRecordRetrievalFailed, "vellic");
  return true;
}

}  // namespace

void forEachBookmark(const CommandTables& tables, const BookmarkVisitor& visit) {
  // The folder key leaves out bookmarks of no folder; they follow.
  store::SetKey(data::velKeyFolder);
  while (nextBookmark(tables)) visit(bufferedBookmark());
  // Starts over in record order. The test for an empty folder keeps just the bookmarks the key
  // left out, so none is visited twice.
  store::SetFile(data::bookmarkTable);
  while (nextBookmark(tables)) {
    if (data::velFolder().trimmed().empty()) visit(bufferedBookmark());
  }
}

void forEachBookmarkIn(const CommandTables& tables, std::string_view folder,
                       const BookmarkVisitor& visit) {
  // Passing the name through the field gives it the field's form; `wanted` is copied before the
  // reads overwrite it.
  data::velFolder() = folder;
  const std::string wanted(data::velFolder().trimmed());
  store::SetKeyAtValue(data::velKeyFolder, data::velKeyFolder);
  while (nextBookmark(tables)) {
    // The key keeps equal folders together, so the first different one ends the walk.
    if (runtime::compareTextUpper(data::velFolder().text(), wanted) != 0) return;
    visit(bufferedBookmark());
  }
}

std::optional<std::string> storedFolderName(const CommandTables& tables, std::string_view folder) {
  data::folFolder() = folder;
  store::GetByKey(data::folderTable, data::folKeyFolder);
  if (lastError() == ErrorCode::kRecordNotFound) return std::nullopt;
  if (lastError() != 0) tables.fail(data::WarningNumber::kRecordRetrievalFailed, "Folder");
  // The read has replaced the name asked for with the record's own spelling.
  return std::string(data::folFolder().trimmed());
}

}  // namespace vellico::app
