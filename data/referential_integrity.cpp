#include "data/referential_integrity.h"

#include <array>
#include <string>
#include <string_view>

#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "store/operations.h"
#include "store/transaction_frame.h"

namespace vellico::data {
namespace {

// Words that name the tables in the messages.
constexpr std::string_view kBookmarkWord = "vellic";
constexpr std::string_view kFolderWord = "Folder";

int lastError() {
  return runtime::errorState().code();
}

// Begins the one-table transaction; on failure tells the user (warning 34
// with `operation`, "Delete" or "Update") and returns false.
bool frameTransaction(store::TableDeclaration& table, std::string_view operation,
                      std::string_view word) {
  store::TableDeclaration* const tables[] = {&table};
  const std::int32_t error = store::beginTransaction(kTransactionLockSeconds, tables);
  if (error == 0) return true;
  standardWarning(34, operation, word);
  // A transaction that was already running is not ours to roll back; a
  // begin that failed otherwise has undone itself, so this only tidies up.
  if (error != ErrorCode::kLogoutAlreadyActive) store::rollbackTransaction();
  return false;
}

// A commit that fails keeps nothing of the write; it is reported like the
// write itself failing rather than passed off as done.
std::int32_t commitOrReport(int warning, std::string_view word) {
  if (store::commitTransaction() == 0) return kRiDone;
  standardWarning(warning, word);
  return kRiFailed;
}

std::int32_t riDelete(store::TableDeclaration& table, store::KeyDeclaration& key,
                      std::string_view word) {
  const std::string currentPosition = store::KeyPosition(key);
  if (!frameTransaction(table, "Delete", word)) return kRiFailed;
  // Not examined: a record that has gone makes the delete fail.
  store::KeyReget(key, currentPosition);
  store::Delete(table);
  if (lastError() != 0) {
    standardWarning(17, word);
    store::rollbackTransaction();
    return kRiFailed;
  }
  return commitOrReport(17, word);
}

std::int32_t riUpdate(store::TableDeclaration& table, std::string_view word) {
  if (!frameTransaction(table, "Update", word)) return kRiFailed;
  store::Put(table);
  if (lastError() != 0) {
    standardWarning(15, word);
    store::rollbackTransaction();
    return kRiFailed;
  }
  return commitOrReport(15, word);
}

}  // namespace

std::int32_t riDeleteVellic() {
  return riDelete(bookmarkTable, velKeyTitle, kBookmarkWord);
}

std::int32_t riDeleteFolder() {
  return riDelete(folderTable, folKeyFolder, kFolderWord);
}

std::int32_t riUpdateVellic() {
  return riUpdate(bookmarkTable, kBookmarkWord);
}

std::int32_t riUpdateFolder() {
  return riUpdate(folderTable, kFolderWord);
}

void riSnapVellic() {}

void riSnapFolder() {}

}  // namespace vellico::data
