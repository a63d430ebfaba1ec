#include "data/check_open.h"

#include <string>

#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "data/warning_numbers.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "store/operations.h"

namespace vellico::data {
namespace {

using runtime::lastError;

// CREATEFILE: a missing file is made and opened; either failing ends the program.
void createFile(store::TableDeclaration& table, std::int32_t mode) {
  store::Create(table);
  if (lastError() != 0) standardWarning(WarningNumber::kFileCreationFailed, store::Name(table));
  store::Open(table, mode);
  if (lastError() != 0) standardWarning(WarningNumber::kCreatedFileOpenFailed, store::Name(table));
}

}  // namespace

void checkOpen(store::TableDeclaration& table, std::optional<std::uint8_t> overrideCreate,
               std::optional<std::uint8_t> overrideOpenMode) {
  const std::int32_t mode = overrideOpenMode ? *overrideOpenMode : kTableOpenMode;
  store::Open(table, mode);
  const int error = lastError();
  if (error == 0 || error == ErrorCode::kFileAlreadyOpen) return;
  // Name leaves the error state alone, so the warnings still show the open's error.
  const std::string name = store::Name(table);
  if (error == ErrorCode::kFileNotFound && overrideCreate) {
    if (*overrideCreate == 1) {
      createFile(table, mode);
      return;
    }
    standardWarning(WarningNumber::kFileCreationFailed, name);
  }
  if (error == ErrorCode::kInvalidRecordDeclaration)
    standardWarning(WarningNumber::kInvalidFile, name);
  if (lastError() != 0 && standardWarning(WarningNumber::kFileAccessFailed, name) != 0)
    halt("Disk Error");
}

}  // namespace vellico::data
