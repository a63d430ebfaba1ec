#include "data/check_open.h"

#include <string>

#include "data/standard_warning.h"
#include "data/table_declarations.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "store/operations.h"

namespace vellico::data {
namespace {

int lastError() {
  return runtime::errorState().code();
}

// CREATEFILE: a missing file is made and opened; either failing ends the program.
void createFile(store::TableDeclaration& table, std::int32_t mode) {
  store::Create(table);
  if (lastError() != 0) standardWarning(4, store::Name(table));
  store::Open(table, mode);
  if (lastError() != 0) standardWarning(5, store::Name(table));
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
    standardWarning(4, name);
  }
  if (error == ErrorCode::kInvalidRecordDeclaration) standardWarning(1, name);
  if (lastError() != 0 && standardWarning(30, name) != 0) halt("Disk Error");
}

}  // namespace vellico::data
