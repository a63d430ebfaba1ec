/*
 * Runs the same workloads through the table store's own operations. Rows travel through the shared
 * record fields in `data`: a caller fills them before an add or a keyed read, and Next leaves the
 * record it read there. Most operations report through the runtime's error state, which is looked
 * at after the call, while beginning and committing a transaction return their code. The fields,
 * tables and current directory belong to the process, so engines in one process are not
 * independent of each other.
 */
#include "bench/comparison/store_engine.h"

#include <unistd.h>

#include <filesystem>
#include <string_view>

#include "bench/comparison/bookmark_data.h"
#include "data/table_declarations.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "runtime/fixed_text.h"
#include "store/operations.h"
#include "store/read_pass.h"
#include "store/transaction_frame.h"

namespace vellico::bench {
namespace {

using namespace vellico::store;
namespace data = vellico::data;

// The code describes the latest operation, so it has to be read before the next one runs. Zero
// means success.
int lastCode() {
  return runtime::errorState().code();
}

// Fills the fields that the following Add stores. They are shared, so whatever record was there
// before is overwritten.
void loadBookmark(const Bookmark& b) {
  data::velTitle() = b.title;
  data::velFolder() = b.folder;
  data::velAddress() = b.address;
  data::velNotes() = b.notes;
}

}  // namespace

// Takes the code and message standing in the error state at this moment, and returns false so that
// callers can return it directly.
bool StoreEngine::failed(const char* what) {
  error_ = std::string(what) + ": error " + std::to_string(lastCode()) + " " +
           std::string(runtime::errorState().message());
  return false;
}

bool StoreEngine::create() {
  std::filesystem::create_directories(folder_);
  // The directory has to exist and be current before Create, because the tables' file names are
  // relative to it.
  if (::chdir(folder_.c_str()) != 0) {
    error_ = "cannot enter " + folder_;
    return false;
  }
  Create(data::folderTable);
  if (lastCode() != 0) return failed("create FOLDER");
  Create(data::bookmarkTable);
  if (lastCode() != 0) return failed("create VELLIC");
  return open();
}

bool StoreEngine::open() {
  if (open_) return true;
  if (::chdir(folder_.c_str()) != 0) {
    error_ = "cannot enter " + folder_;
    return false;
  }
  Open(data::folderTable, data::kTableOpenMode);
  if (lastCode() != 0) return failed("open FOLDER");
  Open(data::bookmarkTable, data::kTableOpenMode);
  if (lastCode() != 0) {
    // Closes the first table again, so that a failed open leaves neither open; open_ is set only
    // when both are.
    Close(data::folderTable);
    return failed("open VELLIC");
  }
  open_ = true;
  return true;
}

void StoreEngine::close() {
  // Makes a second close harmless, such as the destructor's after an explicit one.
  if (!open_) return;
  Close(data::bookmarkTable);
  Close(data::folderTable);
  open_ = false;
}

bool StoreEngine::bulkInsert(const std::vector<Bookmark>& bookmarks, int folders) {
  TableDeclaration* const tables[] = {&data::folderTable, &data::bookmarkTable};
  // Both tables are named up front because the one transaction covers folders and bookmarks. The
  // count must match the array.
  if (beginTransaction(2, tables) != 0) return failed("begin transaction");
  for (int f = 0; f < folders; ++f) {
    data::folFolder() = folderName(f);
    Add(data::folderTable);
    if (lastCode() != 0) {
      // Ends the transaction before returning, so the rows added so far are given up and none is
      // left open for later calls.
      rollbackTransaction();
      return failed("add folder");
    }
  }
  for (const Bookmark& bookmark : bookmarks) {
    loadBookmark(bookmark);
    Add(data::bookmarkTable);
    if (lastCode() != 0) {
      rollbackTransaction();
      return failed("add bookmark");
    }
  }
  if (commitTransaction() != 0) return failed("commit transaction");
  return true;
}

// No transaction surrounds the loop, so each Add stands on its own. A failure is recorded and
// skipped, and the result counts only the successes.
int StoreEngine::durableInserts(int first, int count, int folders) {
  int added = 0;
  for (int i = 0; i < count; ++i) {
    loadBookmark(bookmarkAt(first + i, folders));
    Add(data::bookmarkTable);
    if (lastCode() == 0)
      ++added;
    else
      failed("add bookmark");
  }
  return added;
}

long StoreEngine::scan() {
  long read = 0;
  // Starts at the beginning of the folder key; each Next then brings one record into the fields.
  SetKey(data::velKeyFolder);
  if (lastCode() != 0) return failed("start VEL:KeyFolder"), 0;
  for (;;) {
    Next(data::bookmarkTable);
    // Running out of records is the normal end. With three bookmarks, the fourth Next reports it
    // and the result is 3.
    if (lastCode() == ErrorCode::kRecordNotAvailable) break;
    if (lastCode() != 0) return failed("next bookmark"), read;
    ++read;
  }
  return read;
}

long StoreEngine::scanInPass() {
  // The pass lasts as long as this named object, so it covers every Next in scan() and ends on
  // return. An unnamed temporary would end it before the scan began.
  const ReadPass pass(data::bookmarkTable);
  return scan();
}

long StoreEngine::lookups(int count, int folders, std::uint64_t seed) {
  Random random(seed);
  long found = 0;
  for (int i = 0; i < count; ++i) {
    // GetByKey takes the value to look for from the key's field, so the field is set first.
    data::folFolder() = folderName(random.below(folders));
    GetByKey(data::folderTable, data::folKeyFolder);
    if (lastCode() == 0) ++found;
  }
  return found;
}

bool StoreEngine::snapshotLoad(Snapshot& snapshot) {
  snapshot.folders.clear();
  snapshot.bookmarks.clear();
  SetKey(data::folKeyFolder);
  if (lastCode() != 0) return failed("start FOL:KeyFolder");
  for (;;) {
    Next(data::folderTable);
    if (lastCode() == ErrorCode::kRecordNotAvailable) break;
    if (lastCode() != 0) return failed("next folder");
    // Name and position are both taken now, while this record is the current one; the next read
    // replaces it.
    snapshot.folders.push_back(
        {std::string(data::folFolder().trimmed()), KeyPosition(data::folKeyFolder)});
  }
  const std::int32_t records = Records(data::bookmarkTable);
  // The count only sizes the vector; the loop below decides how many are read. The test keeps a
  // negative count from turning into a huge size.
  if (records > 0) snapshot.bookmarks.reserve(static_cast<std::size_t>(records));
  // Switches to record order, where the folders above came in key order. That is why bookmarks use
  // Position and folders KeyPosition.
  SetFile(data::bookmarkTable);
  for (;;) {
    Next(data::bookmarkTable);
    if (lastCode() == ErrorCode::kRecordNotAvailable) break;
    if (lastCode() != 0) return failed("next bookmark");
    snapshot.bookmarks.push_back(
        {Position(data::bookmarkTable), std::string(data::velTitle().trimmed()),
         std::string(data::velFolder().trimmed()), std::string(data::velAddress().trimmed()),
         std::string(data::velNotes().trimmed())});
  }
  return true;
}

bool StoreEngine::addBookmark(const Bookmark& bookmark) {
  loadBookmark(bookmark);
  Add(data::bookmarkTable);
  return lastCode() == 0 || failed("add bookmark");
}

long StoreEngine::countInFolder(const std::string& folder) {
  long count = 0;
  data::velFolder() = folder;
  // Positions by the value just placed in the folder field, so the first Next returns the first
  // bookmark at or after it.
  SetKeyAtValue(data::velKeyFolder, data::velKeyFolder);
  for (;;) {
    Next(data::bookmarkTable);
    // The code is tested first, so the field is compared only after a successful read.
    if (lastCode() != 0 || data::velFolder().trimmed() != folder) break;
    ++count;
  }
  // Leaving the loop at another folder has code 0 and running out of records has its own code;
  // neither is an error.
  if (lastCode() != 0 && lastCode() != ErrorCode::kRecordNotAvailable) failed("count bookmarks");
  return count;
}

bool StoreEngine::probe(const std::string& folder) {
  data::velFolder() = folder;
  SetKeyAtValue(data::velKeyFolder, data::velKeyFolder);
  Next(data::bookmarkTable);
  // Any record counts as success, even one from a later folder, and so does reaching the end.
  if (lastCode() == 0 || lastCode() == ErrorCode::kRecordNotAvailable) return true;
  return failed("probe bookmark");
}

std::int64_t StoreEngine::bytesOnDisk() const {
  std::error_code ignored;
  std::int64_t total = 0;
  for (const char* name : {"FOLDER.VDB", "VELLIC.VDB"}) {
    const auto size = std::filesystem::file_size(std::filesystem::path(folder_) / name, ignored);
    // A missing file adds nothing to the total.
    if (!ignored) total += static_cast<std::int64_t>(size);
  }
  return total;
}

}  // namespace vellico::bench
