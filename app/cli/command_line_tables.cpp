#include "app/cli/command_line_tables.h"

#include <cstdio>
#include <utility>

#include "app/cli/command_line_error.h"
#include "data/check_open.h"
#include "data/table_declarations.h"
#include "store/operations.h"

namespace vellico::app {
namespace {

constexpr std::uint8_t kCreateMissing = 1;

}  // namespace

CommandTables::CommandTables(std::string_view command, std::string where, bool createMissing)
    : command_(command), where_(std::move(where)) {
  // The first warning ends the command; the "Halt" that may follow it would
  // only repeat it.
  previousBox_ = data::setWarningBoxHook([this](const data::WarningBox& box) -> int {
    throw CommandError(where_ + ": " + std::string(box.text));
  });
  // The store ends the process itself after this report.
  previousInternalError_ = store::setInternalErrorHook(
      [this](int /*line*/, const std::string& caption, const std::string& text) {
        std::fprintf(stderr, "vellico %s: %s: %s: %s\n", command_.c_str(), where_.c_str(),
                     caption.c_str(), text.c_str());
      });
  try {
    const std::optional<std::uint8_t> create =
        createMissing ? std::optional<std::uint8_t>(kCreateMissing) : std::nullopt;
    data::checkOpen(data::folderTable, create);
    folderOpen_ = true;
    data::checkOpen(data::bookmarkTable, create);
    bookmarkOpen_ = true;
  } catch (...) {
    closeTables();
    throw;
  }
}

CommandTables::~CommandTables() {
  closeTables();
}

void CommandTables::fail(int id, std::string_view t1, std::string_view t2) const {
  data::standardWarning(id, t1, t2);
  // Only a number outside the catalogue comes back.
  throw CommandError(where_ + ": warning " + std::to_string(id));
}

void CommandTables::closeTables() {
  if (bookmarkOpen_) store::Close(data::bookmarkTable);
  if (folderOpen_) store::Close(data::folderTable);
  bookmarkOpen_ = folderOpen_ = false;
  data::setWarningBoxHook(std::exchange(previousBox_, {}));
  store::setInternalErrorHook(std::exchange(previousInternalError_, {}));
}

}  // namespace vellico::app
