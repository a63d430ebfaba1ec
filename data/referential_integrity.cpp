#include "data/referential_integrity.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "data/warning_numbers.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "store/operations.h"
#include "store/transaction_frame.h"

namespace vellico::data {
namespace {

constexpr int kEndOfFile = ErrorCode::kRecordNotAvailable;

// Words that name the tables in the messages.
constexpr std::string_view kBookmarkWord = "vellic";
constexpr std::string_view kFolderWord = "Folder";

using runtime::lastError;

// Begins the transaction over `tables`; on failure tells the user (warning
// 34 with `operation`, "Delete" or "Update") and returns false.
bool frameTransaction(std::span<store::TableDeclaration* const> tables, std::string_view operation,
                      std::string_view word) {
  const std::int32_t error = store::beginTransaction(kTransactionLockSeconds, tables);
  if (error == 0) return true;
  standardWarning(WarningNumber::kTransactionFramingFailed, operation, word);
  // A transaction that was already running is not ours to roll back; a
  // begin that failed otherwise has undone itself, so this only tidies up.
  if (error != ErrorCode::kLogoutAlreadyActive) store::rollbackTransaction();
  return false;
}

bool frameTransaction(store::TableDeclaration& table, std::string_view operation,
                      std::string_view word) {
  store::TableDeclaration* const tables[] = {&table};
  return frameTransaction(tables, operation, word);
}

bool frameBothTables(std::string_view operation) {
  store::TableDeclaration* const tables[] = {&folderTable, &bookmarkTable};
  return frameTransaction(tables, operation, kFolderWord);
}

// Shows `warning` naming `word`, undoes the transaction; always kRiFailed.
std::int32_t failAndRollBack(int warning, std::string_view word) {
  standardWarning(warning, word);
  store::rollbackTransaction();
  return kRiFailed;
}

// A commit that fails keeps nothing of the write; it is reported like the
// write itself failing rather than passed off as done.
std::int32_t commitOrReport(int warning, std::string_view word) {
  if (store::commitTransaction() == 0) return kRiDone;
  standardWarning(warning, word);
  return kRiFailed;
}

// VEL:RECORD as the caller left it: the carrying reads other bookmarks
// through the shared buffer.
class SavedBookmarkBuffer {
 public:
  SavedBookmarkBuffer() : saved_(bookmarkRecord) {}
  ~SavedBookmarkBuffer() { bookmarkRecord = saved_; }
  SavedBookmarkBuffer(const SavedBookmarkBuffer&) = delete;
  SavedBookmarkBuffer& operator=(const SavedBookmarkBuffer&) = delete;

 private:
  std::array<char, kBookmarkRecordLength> saved_;
};

// The table positions of the bookmarks that belong to `folder`, or the
// read's error in `error`. A blank name has none: blanks are not in the key.
std::vector<std::string> bookmarksOf(std::string_view folder, int& error) {
  std::vector<std::string> positions;
  error = 0;
  if (runtime::trimTrailingBlanks(folder).empty()) return positions;
  const std::string name(folder);
  velFolder() = name;
  store::SetKeyAtValue(velKeyFolder, velKeyFolder);
  for (;;) {
    store::Next(bookmarkTable);
    if (lastError() == kEndOfFile) return positions;
    if (lastError() != 0) {
      error = lastError();
      return positions;
    }
    if (!runtime::textEqualsUpper(velFolder().text(), name)) return positions;
    positions.push_back(store::Position(bookmarkTable));
  }
}

enum class Carry { kRename, kUnfile, kDelete };

// Inside the running transaction: gives every bookmark of `from` the folder
// `to`, a blank folder, or deletes it. False after a failure was shown and
// the transaction rolled back.
bool carryBookmarks(std::string_view from, std::string_view to, Carry carry) {
  const int warning =
      carry == Carry::kDelete ? WarningNumber::kDeleteFailed : WarningNumber::kUpdateFailed;
  SavedBookmarkBuffer saved;
  int error = 0;
  const std::vector<std::string> positions = bookmarksOf(from, error);
  if (error != 0) {
    failAndRollBack(warning, kBookmarkWord);
    return false;
  }
  for (const std::string& position : positions) {
    store::Reget(bookmarkTable, position);
    if (lastError() == 0) {
      if (carry == Carry::kDelete) {
        store::Delete(bookmarkTable);
      } else {
        velFolder() = carry == Carry::kRename ? to : std::string_view();
        store::Put(bookmarkTable);
      }
    }
    if (lastError() != 0) {
      failAndRollBack(warning, kBookmarkWord);
      return false;
    }
  }
  return true;
}

std::int32_t riDelete(store::TableDeclaration& table, store::KeyDeclaration& key,
                      std::string_view word) {
  const std::string currentPosition = store::KeyPosition(key);
  if (!frameTransaction(table, "Delete", word)) return kRiFailed;
  // Not examined: a record that has gone makes the delete fail.
  store::KeyReget(key, currentPosition);
  store::Delete(table);
  if (lastError() != 0) return failAndRollBack(WarningNumber::kDeleteFailed, word);
  return commitOrReport(WarningNumber::kDeleteFailed, word);
}

}  // namespace

std::int32_t riDeleteVellic() {
  return riDelete(bookmarkTable, velKeyTitle, kBookmarkWord);
}

std::int32_t riDeleteFolder(FolderBookmarks bookmarks) {
  const std::string currentPosition = store::KeyPosition(folKeyFolder);
  if (!frameBothTables("Delete")) return kRiFailed;
  // The name as stored, read under the lock, decides which bookmarks go.
  store::KeyReget(folKeyFolder, currentPosition);
  const std::string name(folFolder().trimmed());
  store::Delete(folderTable);
  if (lastError() != 0) return failAndRollBack(WarningNumber::kDeleteFailed, kFolderWord);
  const Carry carry = bookmarks == FolderBookmarks::kDelete ? Carry::kDelete : Carry::kUnfile;
  if (!carryBookmarks(name, "", carry)) return kRiFailed;
  return commitOrReport(WarningNumber::kDeleteFailed, kFolderWord);
}

std::int32_t riDeleteFolder() {
  return riDeleteFolder(FolderBookmarks::kKeepUnfiled);
}

std::int32_t riUpdateVellic() {
  if (!frameTransaction(bookmarkTable, "Update", kBookmarkWord)) return kRiFailed;
  store::Put(bookmarkTable);
  if (lastError() != 0) return failAndRollBack(WarningNumber::kUpdateFailed, kBookmarkWord);
  return commitOrReport(WarningNumber::kUpdateFailed, kBookmarkWord);
}

namespace {
std::int32_t riInsert(store::TableDeclaration& table, std::string_view word) {
  if (!frameTransaction(table, "Insert", word)) return kRiFailed;
  store::Add(table);
  if (lastError() != 0) return failAndRollBack(WarningNumber::kUpdateFailed, word);
  return commitOrReport(WarningNumber::kUpdateFailed, word);
}
}  // namespace

std::int32_t riInsertVellic() {
  return riInsert(bookmarkTable, kBookmarkWord);
}

std::int32_t riInsertFolder() {
  return riInsert(folderTable, kFolderWord);
}

std::int32_t riUpdateFolder() {
  if (!frameBothTables("Update")) return kRiFailed;
  // The buffer holds the new name; the old one is read back under the lock,
  // which also finds a folder that another copy deleted meanwhile.
  const std::array<char, kFolderRecordLength> edited = folderRecord;
  store::Reget(folderTable, store::Position(folderTable));
  const std::string oldName(folFolder().trimmed());
  folderRecord = edited;
  if (lastError() != 0) return failAndRollBack(WarningNumber::kUpdateFailed, kFolderWord);
  store::Put(folderTable);
  if (lastError() != 0) return failAndRollBack(WarningNumber::kUpdateFailed, kFolderWord);
  const std::string newName(folFolder().trimmed());
  if (!runtime::textEquals(oldName, newName) && !carryBookmarks(oldName, newName, Carry::kRename)) {
    return kRiFailed;
  }
  return commitOrReport(WarningNumber::kUpdateFailed, kFolderWord);
}

std::int32_t folderBookmarkCount() {
  SavedBookmarkBuffer saved;
  int error = 0;
  const std::size_t count = bookmarksOf(folFolder().text(), error).size();
  return error != 0 ? -1 : static_cast<std::int32_t>(count);
}

void riSnapVellic() {}

void riSnapFolder() {}

}  // namespace vellico::data
