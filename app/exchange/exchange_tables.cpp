/*
 * Opens the folder and bookmark tables for the lifetime of one object and words store failures as
 * text. Store calls report through a shared error state, so each result is read right after its
 * call. The destructor closes just the tables this object opened, in reverse order.
 */
#include "app/exchange/exchange_tables.h"

#include <string>

#include "data/table_declarations.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "runtime/fixed_text.h"
#include "store/operations.h"

namespace vellico::app {
namespace {

using runtime::lastError;

QString fromStore(std::string_view text) {
  return QString::fromLatin1(runtime::trimTrailingBlanks(text));
}

// Opens `table`; true when this call opened it (and so should close it).
bool openTable(store::TableDeclaration& table, bool createMissing, QString& error) {
  store::Open(table, data::kTableOpenMode);
  // False without an error text: the table is usable but belongs to whoever opened it. Callers
  // must therefore judge failure by the error text, not by the return value.
  if (lastError() == ErrorCode::kFileAlreadyOpen) return false;
  if (lastError() == ErrorCode::kFileNotFound && createMissing) {
    store::Create(table);
    if (lastError() != 0) {
      error = QStringLiteral("Cannot create %1: %2")
                  .arg(fromStore(store::Name(table)), storeErrorText());
      return false;
    }
    store::Open(table, data::kTableOpenMode);
  }
  if (lastError() != 0) {
    error =
        QStringLiteral("Cannot open %1: %2").arg(fromStore(store::Name(table)), storeErrorText());
    return false;
  }
  return true;
}

}  // namespace

ExchangeTables::ExchangeTables(bool createMissing) {
  closeFolder_ = openTable(data::folderTable, createMissing, error_);
  // Stopping here keeps the first failure's message; closeBookmarks_ stays false, so the
  // destructor leaves that table alone.
  if (!error_.isEmpty()) return;
  closeBookmarks_ = openTable(data::bookmarkTable, createMissing, error_);
}

ExchangeTables::~ExchangeTables() {
  if (closeBookmarks_) store::Close(data::bookmarkTable);
  if (closeFolder_) store::Close(data::folderTable);
}

QString storeErrorText() {
  const runtime::ErrorState& state = runtime::errorState();
  // For this code the details come from the driver's own message and code.
  if (state.code() == ErrorCode::kDriverOwnError) {
    return QStringLiteral("%1 (%2)").arg(fromStore(state.driverMessage()),
                                         fromStore(state.driverCode()));
  }
  return QStringLiteral("%1 (%2)").arg(fromStore(state.message())).arg(state.code());
}

}  // namespace vellico::app
