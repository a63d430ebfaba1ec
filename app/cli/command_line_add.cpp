// vellico add [--data DIR] [--title T] [--folder F] [--notes N] ADDRESS
//
// The folder (made when missing) and the bookmark are written in one
// transaction over both tables, with the windows' 2-second lock wait, so a
// running copy never sees the one without the other.
#include <cstdio>
#include <optional>
#include <string>

#include "app/cli/command_line_commands.h"
#include "app/cli/command_line_data_folder.h"
#include "app/cli/command_line_error.h"
#include "app/cli/command_line_output.h"
#include "app/cli/command_line_records.h"
#include "app/cli/command_line_tables.h"
#include "app/cli/command_line_text.h"
#include "app/exchange/bookmark_import.h"
#include "app/fetch/title_fetch.h"
#include "app/find/address_match.h"
#include "app/find/web_address.h"
#include "data/referential_integrity.h"
#include "data/table_declarations.h"
#include "data/warning_numbers.h"
#include "repository/field_text.h"
#include "runtime/error_state.h"
#include "runtime/fixed_text.h"
#include "store/operations.h"
#include "store/transaction_frame.h"

namespace vellico::app {
namespace {

using runtime::lastError;

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Titles, folder names and addresses are one line; notes may hold lines and tabs.
void refuseControls(std::string_view what, std::string_view text, bool linesAllowed) {
  for (const char c : text) {
    if (!isControl(c)) continue;
    if (linesAllowed && (c == '\n' || c == '\t' || c == '\r')) continue;
    throw CommandError(std::string(what) + " holds a control character");
  }
}

// A field's stored text, with a line on standard error when it had to be cut.
std::string storedField(std::string_view what, const QString& text, std::size_t width) {
  platform::EncodedField stored = platform::encodeFieldText(text, width);
  if (stored.cut) {
    std::fprintf(stderr, "vellico add: %.*s was cut to fit its field of %zu characters\n",
                 static_cast<int>(what.size()), what.data(), width);
  }
  return std::move(stored.bytes);
}

// As the capture window does, says where the same address is kept already
// (the first one in the tree's order); the bookmark is added all the same.
void noteKeptAddress(const CommandTables& tables, const std::string& storedAddress) {
  const std::string wanted = comparableStoredAddress(storedAddress);
  std::optional<StoredBookmark> kept;
  forEachBookmark(tables, [&](const StoredBookmark& bookmark) {
    if (!kept && comparableStoredAddress(bookmark.address) == wanted) kept = bookmark;
  });
  if (!kept) return;
  const QString folder = kept->folder.empty() ? QString::fromLatin1(kUnfiledFolder)
                                              : platform::decodeFieldText(kept->folder);
  std::fprintf(stderr, "vellico add: already in %s: %s\n",
               oneLineField(folder.toStdString()).c_str(),
               oneLineField(platform::decodeFieldText(kept->title).toStdString()).c_str());
}

// Rolls back a transaction that did not reach its commit.
class TransactionGuard {
 public:
  ~TransactionGuard() {
    if (active_) store::rollbackTransaction();
  }
  void begin(const CommandTables& tables) {
    store::TableDeclaration* const both[] = {&data::folderTable, &data::bookmarkTable};
    const std::int32_t error = store::beginTransaction(data::kTransactionLockSeconds, both);
    // A failed begin has undone itself; nothing is left to roll back.
    if (error != 0) tables.fail(data::WarningNumber::kTransactionFramingFailed, "Insert", "vellic");
    active_ = true;
  }
  void commit(const CommandTables& tables) {
    active_ = false;
    if (store::commitTransaction() != 0) tables.fail(data::WarningNumber::kInsertFailed);
  }

 private:
  bool active_ = false;
};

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
  if (options.notes) refuseControls("--notes", *options.notes, true);
  const QString folderName =
      options.folder ? argumentText("--folder", *options.folder) : QString(kUnfiledFolder);
  if (folderName.trimmed().isEmpty()) throw CommandError("--folder names no folder");

  // A cut address would open another page; it is refused instead.
  const std::string storedAddress = platform::encodeAddress(address.trimmed());
  if (storedAddress.size() > data::kVelAddress.width) {
    throw CommandError("the address is longer than its field of " +
                       std::to_string(data::kVelAddress.width) + " characters");
  }
  // Without a title the page's own is asked for; failing that, the address
  // says more than an empty line in the tree.
  QString fetched;
  if (!options.title && !options.noFetch) fetched = fetchTitleAndWait(address).title;
  const std::string title =
      options.title
          ? storedField("--title", argumentText("--title", *options.title), data::kVelTitle.width)
      : !fetched.isEmpty()
          ? platform::encodeFieldText(fetched, data::kVelTitle.width).bytes
          : platform::encodeFieldText(address.trimmed(), data::kVelTitle.width).bytes;
  const std::string storedFolder = storedField("--folder", folderName, data::kVelFolder.width);
  const std::string notes =
      options.notes
          ? storedField("--notes", notesWithStoredLineEnds(argumentText("--notes", *options.notes)),
                        data::kVelNotes.width)
          : std::string();

  const std::filesystem::path folder = dataFolderOf(options.data);
  enterDataFolder(folder, true);
  CommandTables tables("add", folder.string(), true);
  noteKeptAddress(tables, storedAddress);
  TransactionGuard transaction;
  transaction.begin(tables);
  std::optional<std::string> existing = storedFolderName(tables, storedFolder);
  if (!existing) {
    data::folFolder() = storedFolder;
    store::Add(data::folderTable);
    if (lastError() != 0) tables.fail(data::WarningNumber::kInsertFailed);
    existing = storedFolder;
  }
  data::velTitle() = title;
  data::velFolder() = *existing;
  data::velAddress() = storedAddress;
  data::velNotes() = notes;
  store::Add(data::bookmarkTable);
  if (lastError() != 0) tables.fail(data::WarningNumber::kInsertFailed);
  transaction.commit(tables);
  return kCommandDone;
}

}  // namespace vellico::app
