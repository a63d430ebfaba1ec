/*
 * Keeps bookmarks and their nested folders in three store tables: FOLDER and VELLIC hold
 * fixed-width records, and WHOLE holds what those cannot, such as full texts, nesting, places,
 * tags and dates. Readers take locks on the tables, copy the records and items into memory, and
 * only then sort them into a tree and hand out values. Writers go through one WriteTransaction
 * over the same tables, which also logs what was touched, so that changesSince can fetch just that
 * part later. The record buffers (data::folFolder, data::velFolder and the rest) and the store's
 * last error are shared global state, so the order of calls matters: a lookup overwrites the
 * buffer, and a failure must be turned into a Result before another store call replaces the error.
 * An item carries a check of the record it was written for; where the two no longer agree, the
 * record's own texts win.
 */
#include "repository/bookmark_repository.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "app/find/address_match.h"
#include "data/table_declarations.h"
#include "repository/change_log.h"
#include "repository/change_stamp.h"
#include "repository/changed_items.h"
#include "repository/field_text.h"
#include "repository/stored_values.h"
#include "repository/whole_items.h"
#include "repository/whole_table.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "runtime/fixed_text.h"
#include "runtime/locale_tables.h"
#include "store/operations.h"
#include "store/pending_changes.h"
#include "store/read_pass.h"
#include "store/transaction_frame.h"

namespace vellico::repository {
namespace {

// The longest wait for a lock, used both by ReadLocks::take for each table and by
// WriteTransaction::begin. When it runs out, the caller gets a kBusy failure rather than a hang.
constexpr std::int32_t kLockSeconds = 2;
// Sharing in bits 4-6 plus access in bits 0-1: 0x40 (deny none) with 0x02 (read-write) gives 0x42,
// and with 0x00 (read) gives 0x40. Denying nothing lets several processes keep the tables open at
// once; the locks taken per operation keep them apart.
constexpr std::int32_t kReadWriteDenyNone = 0x42;
constexpr std::int32_t kReadOnlyDenyNone = 0x40;
// The highest number uniqueStoredName appends. " 9999" takes 5 of the field's 20 bytes, so at
// least 15 are left for the name itself.
constexpr int kMostSuffixes = 9999;

using runtime::lastError;

// Gives the store's message followed by its code in brackets. It reads the global error state, so
// it has to run before a later store call or a clear() changes that state.
QString storeErrorText() {
  const runtime::ErrorState& state = runtime::errorState();
  return QStringLiteral("%1 (%2)")
      .arg(QString::fromLatin1(state.message().data(),
                               static_cast<qsizetype>(state.message().size()))
               .trimmed())
      .arg(state.code());
}

// Sorts store codes into the kinds a caller can act on, for example busy (try again) or gone
// (reload). A code without a case of its own, 0 included, becomes kStore.
FailureKind kindOfStoreError(int code) {
  switch (code) {
    case ErrorCode::kFileNotFound:
    case ErrorCode::kPathNotFound:
      return FailureKind::kMissing;
    case ErrorCode::kFileAlreadyLocked:
    case ErrorCode::kUnableToLogTransaction:
    case ErrorCode::kRecordAlreadyHeld:
      return FailureKind::kBusy;
    case ErrorCode::kAccessDenied:
      return FailureKind::kReadOnly;
    case ErrorCode::kRecordNotAvailable:
    case ErrorCode::kRecordNotFound:
      return FailureKind::kGone;
    case ErrorCode::kCreatesDuplicateKey:
      return FailureKind::kDuplicate;
    case ErrorCode::kInvalidDataFile:
    case ErrorCode::kInvalidRecordDeclaration:
    case ErrorCode::kKeyFileMustBeRebuilt:
    case ErrorCode::kInvalidFieldTypeDescriptor:
    case ErrorCode::kUnsupportedDataType:
      return FailureKind::kDamaged;
    default:
      return FailureKind::kStore;
  }
}

// The store's current error as a failure of `doing` ("Cannot read the
// folders") on `file`.
Result storeFailure(const QString& doing, const QString& file) {
  // The error state is read twice here, once for the kind and once for the text. Call this
  // directly after the failing store call: a rollback, a clear() or another lookup in between
  // would report the wrong cause.
  return Result::failure(kindOfStoreError(lastError()),
                         QStringLiteral("%1: %2").arg(doing, storeErrorText()), file);
}

// These paths serve the change stamp and the failure messages. The store itself is given only a
// table declaration, so they do not decide which file is opened.
QString tableFile(const QString& folder, const char* name) {
  return QDir(folder).absoluteFilePath(QString::fromLatin1(name));
}

std::string utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

// Milliseconds since 1970 UTC as a double, so one second after the epoch is 1000. An invalid date
// becomes 0, and other code here reads 0 as "no date" by testing for > 0.
double storedDate(const QDateTime& date) {
  return date.isValid() ? static_cast<double>(date.toMSecsSinceEpoch()) : 0.0;
}
double now() {
  return storedDate(QDateTime::currentDateTimeUtc());
}

// The order of the three steps matters. "a\r\nb\rc\nd" first becomes "a\nb\rc\nd", then
// "a\nb\nc\nd", and last "a\r\nb\r\nc\r\nd". Without the first step, a "\r\n" would be taken for
// two line breaks.
QString storedNotes(QString notes) {
  notes.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  notes.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  notes.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return notes;
}

// Tags that are blank after trimming are dropped, and the separator is put only between kept ones,
// so the result neither starts nor ends with a separator. No tags at all gives an empty string.
std::string joinedTags(const QStringList& tags) {
  std::string joined;
  for (const QString& tag : tags) {
    const QString clean = tag.trimmed();
    if (clean.isEmpty()) continue;
    if (!joined.empty()) joined += kWholeTagSeparator;
    joined += storablePart(utf8(clean));
  }
  return joined;
}

// Blanks around the name and its letter case are ignored, so a variant that would look the same to
// a person is caught as well.
bool isUnfiledName(const QString& name) {
  return name.trimmed().compare(QLatin1String(kUnfiledCaption), Qt::CaseInsensitive) == 0;
}

// Folders as the writes need them: the whole name and parent of each.
struct FolderEntry {
  FolderId id;
  // kNoFolder for a folder at the top; readFolderEntries also sets that when the parent's record
  // is no longer there.
  FolderId parent;
  QString name;
  std::string stored;  // FOL:FOLDER, trimmed
};

}  // namespace

// What one open repository holds. Destroying it closes the tables it opened, which also covers an
// open() that fails halfway: the tables opened up to then are closed as the unique_ptr goes.
class BookmarkRepository::Tables {
 public:
  QString folder;
  OpenMode mode = OpenMode::kReadOnly;
  bool wholePresent = false;  // a read-only open of an older data folder has none
  // Only the tables that this open really opened. One that the store reported as already open is
  // left out, so that the destructor does not close it under whoever opened it.
  std::vector<store::TableDeclaration*> opened;
  // Absolute paths in a fixed order: 0 is FOLDER, 1 is VELLIC, 2 is WHOLE. Failure messages,
  // fileOf and the change stamp rely on these positions.
  std::vector<QString> files;

  ~Tables() {
    for (store::TableDeclaration* table : opened) store::Close(*table);
  }

  // The order of this list is the lock order, for readers and writers alike. Keep it the same for
  // both: two processes that lock in different orders could each hold the table the other is
  // waiting for.
  std::vector<store::TableDeclaration*> all() const {
    std::vector<store::TableDeclaration*> tables{&data::folderTable, &data::bookmarkTable};
    if (wholePresent) tables.push_back(&wholeTable);
    return tables;
  }
  // A table that is neither the folder nor the bookmark table is taken to be WHOLE, so pass only
  // one of the three.
  const QString& fileOf(const store::TableDeclaration* table) const {
    return table == &data::folderTable     ? files[0]
           : table == &data::bookmarkTable ? files[1]
                                           : files[2];
  }
};

namespace {

// Locks every table for a read, in the writers' order; undone on every way
// out.
class ReadLocks {
 public:
  // Takes the list by value and keeps it, since the destructor needs the same order to undo the
  // locks.
  explicit ReadLocks(std::vector<store::TableDeclaration*> tables) : tables_(std::move(tables)) {}
  ~ReadLocks() {
    // Goes from locked_ - 1 down to 0, so the locks are released in reverse. Testing before the
    // decrement takes effect keeps the unsigned index from wrapping when nothing was locked.
    for (std::size_t i = locked_; i-- > 0;) store::Unlock(*tables_[i]);
  }
  bool take() {
    for (store::TableDeclaration* table : tables_) {
      // Stops at the first table it cannot get, before counting it. If the second of three fails,
      // locked_ is 1 and the destructor unlocks just the first table. The store's error is left
      // standing for the caller's message.
      store::LockFor(*table, kLockSeconds);
      if (lastError() != 0) return false;
      ++locked_;
    }
    return true;
  }

 private:
  std::vector<store::TableDeclaration*> tables_;
  std::size_t locked_ = 0;
};

// One transaction over every table; rolled back unless committed. What it
// touches goes into the change log in the same commit.
class WriteTransaction {
 public:
  // Every early return of a write ends here, which is why the write methods have no undo code of
  // their own. endChangeRecord also runs when begin() failed or commit() has already called it, so
  // it must bear a call with no record open.
  ~WriteTransaction() {
    if (active_) store::rollbackTransaction();
    endChangeRecord();
  }
  // Keeps a pointer to `tables`, which must outlive the transaction. Without the WHOLE table,
  // before_ stays empty and commit() writes no log entry.
  Result begin(const BookmarkRepository::Tables& tables) {
    if (store::beginTransaction(kLockSeconds, tables.all()) != 0) {
      return Result::failure(
          FailureKind::kBusy,
          QStringLiteral("The bookmark files are busy (another Vellico process may be writing "
                         "to them): %1")
              .arg(storeErrorText()),
          tables.folder);
    }
    active_ = true;
    tables_ = &tables;
    if (tables.wholePresent) {
      // Under the transaction's locks no other writer moves the counts.
      before_ = readChangeStamp(tables.files);
      // Without the place the entry would be wrong: the commit goes unlogged.
      if (beginChangeRecord() != 0) {
        // Empty counts are the sign to commit() that no entry is to be written. The error is
        // cleared because the write itself can go on, and the steps after this one test the
        // store's last error.
        before_ = {};
        runtime::errorState().clear();
      }
    }
    return {};
  }
  Result commit(const QString& where) {
    // Every commit that writes gets its entry, an empty one too (places
    // handed out, nothing else): a commit without one would end the chain.
    const bool folders = store::hasPendingChanges(data::folderTable);
    const bool bookmarks = store::hasPendingChanges(data::bookmarkTable);
    if (!before_.counts.empty() &&
        (!changeRecordEmpty() || folders || bookmarks || store::hasPendingChanges(wholeTable)) &&
        writeChangeEntry(before_, folders, bookmarks) != 0) {
      // The failure is built while the error is still that of the log. active_ is still true here,
      // so the destructor rolls the whole write back: changes are not committed without the entry
      // that was due.
      Result failed = storeFailure(QStringLiteral("Cannot log the change"), tables_->files[2]);
      return failed;
    }
    // From here on the destructor no longer rolls back, whatever commitTransaction answers.
    active_ = false;
    endChangeRecord();
    if (store::commitTransaction() != 0) return storeFailure(QStringLiteral("Cannot save"), where);
    return {};
  }

 private:
  bool active_ = false;
  const BookmarkRepository::Tables* tables_ = nullptr;
  // The tables' state as this write found it, read once its locks were held. It is empty when the
  // commit is to go unlogged.
  ChangeStamp before_;
};

// Leftover items of folders whose record is gone (deleted by a program that
// does not know WHOLE) match no folder, since a record number is never
// issued twice in a file: they only take room and reading time. The writes
// that read every folder anyway remove a few of them each, so that no
// write grows long. An item whose record still exists stays, stale or not:
// the snapshot still takes its nesting, place, root and dates.
constexpr std::size_t kLeftoversPerWrite = 64;

// Removes up to kLeftoversPerWrite of the folder items in `items` that no
// folder of `ids` has. REQUIRES: a write transaction.
int removeLeftoverFolderItems(const WholeItemList& items, const std::unordered_set<FolderId>& ids) {
  // `items` is a copy in memory, so deleting from the table does not disturb the loop. `ids` must
  // name every folder that exists: a missing id would cost a living folder its item. With 100
  // leftovers, this write removes 64 and the next one 36.
  std::size_t removed = 0;
  for (const WholeItemList::Head& item : items.heads()) {
    if (removed == kLeftoversPerWrite) break;
    if (ids.contains(item.link)) continue;
    if (const int error = deleteWholeItem(kWholeFolderKind, item.link); error != 0) return error;
    ++removed;
  }
  return 0;
}

// Reads every folder with its whole name and parent (stale items give the
// record's own name), and removes some leftover items of folders that are
// gone. REQUIRES: a write transaction.
Result readFolderEntries(const BookmarkRepository::Tables& tables,
                         std::vector<FolderEntry>& entries) {
  // Stays empty when WHOLE is not there. Each folder then has its stored name and no parent.
  WholeItems items;
  if (tables.wholePresent && readAllWholeItems(items, true) != 0)
    return storeFailure(QStringLiteral("Cannot read the whole folder names"), tables.files[2]);
  const store::ReadPass pass(data::folderTable);
  // Starts at the first record. Each Next then loads one record into the shared buffer, until
  // kRecordNotAvailable marks the end of the table; another code is a real failure.
  store::SetFile(data::folderTable);
  for (;;) {
    store::Next(data::folderTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0)
      return storeFailure(QStringLiteral("Cannot read the folders"), tables.files[0]);
    // The stored name is copied at once, because the next Next overwrites the buffer it lies in.
    FolderEntry entry{static_cast<FolderId>(store::Pointer(data::folderTable)),
                      kNoFolder,
                      {},
                      std::string(data::folFolder().trimmed())};
    entry.name = platform::decodeFieldText(entry.stored);
    // The parent is taken from the item even when the item is stale, but the name only under two
    // conditions: the item must hold the whole name, and its check must match the record. After a
    // rename that did not touch the item, the record's new name therefore shows.
    if (const WholeItemList::Head* item = items.folders.find(entry.id)) {
      entry.parent = item->parent;
      if ((item->flags & kWholeNameInRecord) == 0 && folderRecordMatches(item->check, item->flags))
        entry.name = fromUtf8(items.folders.part(*item, 0));
    }
    entries.push_back(std::move(entry));
  }
  // The loop ends with kRecordNotAvailable still set. Left there, it could be taken for a failure
  // of a later step.
  runtime::errorState().clear();
  // A parent that is gone puts the folder at the top.
  std::unordered_set<FolderId> ids;
  // The ids are collected in full before a parent is tested, since a parent's record may come
  // after its child's in the file.
  for (const FolderEntry& entry : entries) ids.insert(entry.id);
  for (FolderEntry& entry : entries)
    if (!ids.contains(entry.parent)) entry.parent = kNoFolder;
  if (tables.wholePresent && removeLeftoverFolderItems(items.folders, ids) != 0)
    return storeFailure(QStringLiteral("Cannot remove leftover folder names"), tables.files[2]);
  return {};
}

// Returns a pointer into the vector, or null. It is good only until createFolder appends to the
// same vector, so copy what is needed beyond that.
const FolderEntry* entryOf(const std::vector<FolderEntry>& entries, FolderId id) {
  for (const FolderEntry& entry : entries)
    if (entry.id == id) return &entry;
  return nullptr;
}

// The folder called `name` directly under `parent`, letter case aside.
const FolderEntry* childNamed(const std::vector<FolderEntry>& entries, FolderId parent,
                              const QString& name, FolderId except = kNoFolder) {
  // `except` keeps a folder from clashing with itself. Renaming "Work" to "work" is thus allowed,
  // while a sibling called "WORK" still blocks it. The pointer returned is subject to the same
  // limit as entryOf's.
  for (const FolderEntry& entry : entries) {
    if (entry.parent == parent && entry.id != except &&
        entry.name.compare(name, Qt::CaseInsensitive) == 0)
      return &entry;
  }
  return nullptr;
}

// Climbs from `id` through its parents. With A holding B and B holding C, asking whether C is
// within A visits C, B, A and answers yes. A folder counts as within itself, which moveFolder
// relies on. The depth limit ends the climb when damaged parents form a loop.
bool isWithin(const std::vector<FolderEntry>& entries, FolderId id, FolderId ancestor) {
  for (int depth = 0; id != kNoFolder && depth <= Snapshot::kDeepest; ++depth) {
    if (id == ancestor) return true;
    const FolderEntry* entry = entryOf(entries, id);
    id = entry == nullptr ? kNoFolder : entry->parent;
  }
  return false;
}

// Whether FOL:KEYFOLDER has `stored` for a folder other than `except`.
bool storedNameTaken(const std::string& stored, FolderId except, int& error) {
  // Looks the name up through the key, which overwrites the folder buffer and, on a hit, loads the
  // folder found. Callers must fill or load the record again afterwards. A result of false means
  // "free" only when `error` is 0.
  data::folFolder() = stored;
  store::GetByKey(data::folderTable, data::folKeyFolder);
  error = lastError();
  if (error == ErrorCode::kRecordNotFound || error == ErrorCode::kRecordNotAvailable) {
    error = 0;
    return false;
  }
  if (error != 0) return false;
  return static_cast<FolderId>(store::Pointer(data::folderTable)) != except;
}

// The 20-byte name for `name` that no other folder has: the cut name, or
// with " 2", " 3", ... after as much of it as still fits.
std::optional<std::string> uniqueStoredName(const QString& name, FolderId except, int& error) {
  // For "Recipes from grandmother" the first try is its first 20 bytes, "Recipes from grandmo". If
  // another folder has that, the next try is "Recipes from grand 2": 18 bytes of the name and 2 of
  // suffix. An empty result with `error` set means that a lookup failed or that no number was
  // left.
  const std::size_t width = data::kVelFolder.width;
  std::string candidate = platform::encodeFieldText(name, width).bytes;
  if (!storedNameTaken(candidate, except, error)) {
    if (error != 0) return std::nullopt;
    return candidate;
  }
  for (int n = 2; n <= kMostSuffixes; ++n) {
    // Appended, not `" " + to_string(n)`: GCC 12 misreads that inlined form
    // as an overlapping copy (-Wrestrict) in optimised builds.
    std::string suffix(1, ' ');
    suffix += std::to_string(n);
    // The name is encoded again for the smaller width, as a suffix that grows from " 9" to " 10"
    // takes a byte more. Trimming keeps a cut that falls on a blank from leaving two blanks before
    // the number.
    candidate = std::string(runtime::trimTrailingBlanks(
                    platform::encodeFieldText(name, width - suffix.size()).bytes)) +
                suffix;
    if (!storedNameTaken(candidate, except, error)) {
      if (error != 0) return std::nullopt;
      return candidate;
    }
  }
  error = ErrorCode::kCreatesDuplicateKey;
  return std::nullopt;
}

// Callers run this before they begin a transaction, so a bad name is refused without waiting for a
// lock. importBatch does not use it: it puts another name in place of a blank or reserved one.
Result checkFolderName(const QString& name) {
  if (name.trimmed().isEmpty())
    return Result::failure(FailureKind::kBadInput, QStringLiteral("A folder needs a name"));
  if (isUnfiledName(name))
    return Result::failure(FailureKind::kBadInput,
                           QStringLiteral("\"Unfiled\" is kept for the bookmarks without a "
                                          "folder; give the folder another name"));
  return {};
}

// The specified fields of a bookmark in VEL:RECORD from its values; the
// flags say which whole texts the record holds. Fails for an address too long.
struct EncodedBookmark {
  // kWholeNameInRecord and kWholeNotesInRecord, as far as they hold. The flags and the cut marks
  // below are not opposites: a text that was not cut may still lack its flag, because it would not
  // read back exactly as it was given.
  std::uint8_t flags = 0;
  bool addressTooLong = false;
  bool titleCut = false;  // to fit its fixed-width field
  bool notesCut = false;
};

// Fills the shared bookmark buffer but stores nothing: the caller follows with Add or Put. The
// address is tested before the buffer is touched, so one that is too long leaves the buffer as it
// was. Titles and notes may be cut, as their whole text goes into the item, but a cut address
// would open another page.
EncodedBookmark encodeBookmark(const Bookmark& bookmark, const std::string& storedFolder) {
  EncodedBookmark encoded;
  const std::string address = platform::encodeAddress(bookmark.address);
  if (address.size() > data::kVelAddress.width) {
    encoded.addressTooLong = true;
    return encoded;
  }
  const QString& title = bookmark.title;
  const platform::EncodedField storedTitle =
      platform::encodeFieldText(title, data::kVelTitle.width);
  const platform::EncodedField notes =
      platform::encodeFieldText(storedNotes(bookmark.notes), data::kVelNotes.width);
  // Blanks the whole record first, so that nothing of the record loaded before stays behind in the
  // new one.
  data::bookmarkRecord.fill(' ');
  data::velTitle() = storedTitle.bytes;
  data::velFolder() = storedFolder;
  data::velAddress() = address;
  data::velNotes() = notes.bytes;
  encoded.titleCut = storedTitle.cut;
  encoded.notesCut = notes.cut;
  // Whether the record holds the whole title is found by reading it back. A title that ends in a
  // blank fits the field, yet the blank cannot be told from padding. The decoded text then
  // differs, the flag stays off and the item keeps the title.
  if (!storedTitle.cut && platform::decodeFieldText(data::velTitle().text()) == title)
    encoded.flags |= kWholeNameInRecord;
  if (!notes.cut && shownNotes(data::velNotes().text()) == bookmark.notes)
    encoded.flags |= kWholeNotesInRecord;
  return encoded;
}

// REQUIRES that the bookmark buffer still holds this bookmark's record, as the check is computed
// from it. The folder is passed separately and not taken from `bookmark`.
WholeItem bookmarkItem(const Bookmark& bookmark, const EncodedBookmark& encoded, FolderId folder,
                       std::uint32_t place) {
  WholeItem item;
  item.kind = kWholeBookmarkKind;
  item.link = bookmark.id;
  item.check = bookmarkRecordCheck();
  item.parent = folder;
  item.place = place;
  item.flags = encoded.flags | kWholeTrimmedCheck;
  item.added = storedDate(bookmark.added);
  item.changed = storedDate(bookmark.changed);
  const QString& title = bookmark.title;
  // The positions are fixed and read back by number: 0 title, 1 notes, 2 keyword, 3 tags. A title
  // or notes that the record holds whole is left empty here, and the flag tells a reader not to
  // look for it.
  item.parts = {
      (encoded.flags & kWholeNameInRecord) ? std::string() : storablePart(utf8(title)),
      (encoded.flags & kWholeNotesInRecord) ? std::string() : storablePart(utf8(bookmark.notes)),
      storablePart(utf8(bookmark.keyword.trimmed())), joinedTags(bookmark.tags)};
  return item;
}

// REQUIRES that the folder buffer holds this folder's record, with the new name if it was changed:
// both the check and the test for a whole name read it. Part 0, the only one, is the whole name,
// left empty when the record's name decodes to exactly `name`.
WholeItem folderItem(FolderId id, FolderId parent, const QString& name, RootKind root,
                     std::uint32_t place, double added, double changed) {
  WholeItem item;
  item.kind = kWholeFolderKind;
  item.link = id;
  item.check = folderRecordCheck();
  item.parent = parent;
  item.place = place;
  item.root = static_cast<std::uint8_t>(root);
  item.added = added;
  item.changed = changed;
  const bool whole = platform::decodeFieldText(data::folFolder().text()) == name;
  item.flags = kWholeTrimmedCheck | (whole ? kWholeNameInRecord : 0);
  item.parts = {whole ? std::string() : storablePart(utf8(name))};
  return item;
}

// The bookmarks filed in the folder whose stored name is `stored`, through
// VEL:KeyFolder. REQUIRES: the bookmark table open.
bool bookmarksFiledIn(const std::string& stored, std::vector<BookmarkId>& ids) {
  // Overwrites the bookmark buffer and adds to `ids` without emptying it. The ids are gathered
  // before the caller changes a record, because a new folder name moves a bookmark within this
  // very key and would upset the walk. False leaves the store's error for the caller to report.
  data::velFolder() = stored;
  const std::string wanted = folded(stored);
  // Moves to where this folder name stands in the key. The records that follow come in key order,
  // so those of one folder are side by side and the first other name ends the search. Both sides
  // are compared folded, so a difference in letter case does not end it early.
  store::SetKeyAtValue(data::velKeyFolder, data::velKeyFolder);
  if (lastError() != 0) return false;
  for (;;) {
    store::Next(data::bookmarkTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) return false;
    if (folded(data::velFolder().text()) != wanted) break;
    ids.push_back(static_cast<BookmarkId>(store::Pointer(data::bookmarkTable)));
  }
  runtime::errorState().clear();
  return true;
}

}  // namespace

// ---------------------------------------------------------------- opening

Outcome<std::unique_ptr<BookmarkRepository>> BookmarkRepository::open(const QString& folder,
                                                                      OpenMode mode) {
  // An empty `folder` means the current directory, and the checks and the change of directory are
  // then left out. On a failure the value stays empty and the result names the folder or file
  // concerned.
  Outcome<std::unique_ptr<BookmarkRepository>> outcome;
  const bool create = mode == OpenMode::kReadWriteCreate;
  if (!folder.isEmpty()) {
    const QFileInfo info(folder);
    if (!info.exists()) {
      if (!create) {
        outcome.result =
            Result::failure(FailureKind::kMissing, QStringLiteral("no such data folder"), folder);
        return outcome;
      }
      // A folder made here is opened to its owner only, as bookmarks are private. A folder that
      // was there before keeps the permissions it has.
      if (!QDir().mkpath(folder) ||
          !QFile::setPermissions(
              folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        outcome.result = Result::failure(FailureKind::kStore,
                                         QStringLiteral("Cannot make the data folder"), folder);
        return outcome;
      }
    } else if (!info.isDir()) {
      outcome.result =
          Result::failure(FailureKind::kBadInput, QStringLiteral("Not a folder"), folder);
      return outcome;
    }
    // The store's Open gets no path, so the tables are found through the current directory. That
    // directory belongs to the whole process, and nothing here sets it back.
    if (!QDir::setCurrent(folder)) {
      outcome.result = Result::failure(FailureKind::kReadOnly,
                                       QStringLiteral("Cannot enter the data folder"), folder);
      return outcome;
    }
  }
  auto tables = std::make_unique<Tables>();
  // Asked of the system after the change, so the paths below are absolute even when `folder` was
  // given as a relative one.
  tables->folder = QDir::currentPath();
  tables->mode = mode;
  tables->files = {tableFile(tables->folder, "FOLDER.VDB"), tableFile(tables->folder, "VELLIC.VDB"),
                   tableFile(tables->folder, "WHOLE.VDB")};
  const std::int32_t openMode = create ? kReadWriteDenyNone : kReadOnlyDenyNone;
  store::TableDeclaration* const order[] = {&data::folderTable, &data::bookmarkTable, &wholeTable};
  for (store::TableDeclaration* table : order) {
    store::Open(*table, openMode);
    int error = lastError();
    // Only an open that may create makes a missing table, so reading a folder never adds files to
    // it. The second Open runs only if Create succeeded, so that the error taken afterwards is
    // that of the first step that failed.
    if (error == ErrorCode::kFileNotFound && create) {
      store::Create(*table);
      if (lastError() == 0) store::Open(*table, openMode);
      error = lastError();
      if (error != 0) {
        outcome.result =
            storeFailure(QStringLiteral("Cannot create the data file"), tables->fileOf(table));
        return outcome;
      }
    }
    if (error == ErrorCode::kFileNotFound && table == &wholeTable) {
      // An older data folder opened read-only: the specified tables alone.
      runtime::errorState().clear();
      continue;
    }
    // The table is usable, but its closing is left to whoever opened it; hence it does not go into
    // `opened`.
    if (error == ErrorCode::kFileAlreadyOpen) {
      if (table == &wholeTable) tables->wholePresent = true;
      continue;
    }
    if (error != 0) {
      const QString doing =
          error == ErrorCode::kFileNotFound ? QStringLiteral("No data file")
          : error == ErrorCode::kInvalidRecordDeclaration || error == ErrorCode::kInvalidDataFile
              ? QStringLiteral("Not a data file of Vellico's tables")
              : QStringLiteral("Cannot open the data file");
      // The text is made before `tables` is destroyed on return, since closing the tables could
      // change the store's error.
      outcome.result = storeFailure(doing, tables->fileOf(table));
      return outcome;
    }
    tables->opened.push_back(table);
    if (table == &wholeTable) tables->wholePresent = true;
  }
  outcome.value.emplace(new BookmarkRepository(std::move(tables)));
  return outcome;
}

BookmarkRepository::BookmarkRepository(std::unique_ptr<Tables> tables)
    : tables_(std::move(tables)) {}
// Defined in this file because destroying the unique_ptr needs the complete Tables. It closes the
// tables that this repository opened.
BookmarkRepository::~BookmarkRepository() = default;

// Takes no lock. A stamp that could not be read, with empty counts, counts as changed, so a caller
// in doubt reads again rather than showing old data.
bool BookmarkRepository::changedSince(const ChangeStamp& stamp) const {
  const ChangeStamp current = readChangeStamp(tables_->files);
  return current.counts.empty() || current != stamp;
}

// ---------------------------------------------------------------- reading

Outcome<SnapshotChanges> BookmarkRepository::changesSince(const ChangeStamp& stamp) {
  // Tries the cheap answers first: equal stamps without a lock, then equal stamps under the locks,
  // then the log's entries between the two stamps. Where the log cannot tell, the answer is
  // `everything`, which asks the caller to load again in full. That is a success, not a failure.
  Outcome<SnapshotChanges> outcome;
  SnapshotChanges changes;
  // Nothing committed: the header reads alone tell, without a lock.
  if (const ChangeStamp now = readChangeStamp(tables_->files);
      !now.counts.empty() && now == stamp) {
    changes.stamp = now;
    outcome.value = std::move(changes);
    return outcome;
  }
  ReadLocks locks(tables_->all());
  if (!locks.take()) {
    outcome.result = Result::failure(
        FailureKind::kBusy,
        QStringLiteral("The bookmark files are busy (another Vellico process is writing): %1")
            .arg(storeErrorText()),
        tables_->folder);
    return outcome;
  }
  // Read again now that the locks keep writers out. The first reading may be out of date by now,
  // and the stamp handed back must belong to the very items read below.
  changes.stamp = readChangeStamp(tables_->files);
  const auto everything = [&] {
    SnapshotChanges all;
    all.everything = true;
    all.stamp = changes.stamp;
    outcome.value = std::move(all);
    return outcome;
  };
  if (changes.stamp.counts.empty() || !tables_->wholePresent) return everything();
  if (changes.stamp == stamp) {
    outcome.value = std::move(changes);
    return outcome;
  }
  // Counts of another number come from another set of tables, and a WHOLE count that is lower than
  // before cannot follow from the caller's stamp. There is no run of entries from the one state to
  // the other in either case.
  if (stamp.counts.size() != changes.stamp.counts.size() ||
      stamp.counts[2] > changes.stamp.counts[2])
    return everything();
  std::vector<ChangeEntry> entries;
  if (readChangeEntries(static_cast<std::uint32_t>(stamp.counts[2]),
                        static_cast<std::uint32_t>(changes.stamp.counts[2]), entries) != 0) {
    outcome.result = storeFailure(QStringLiteral("Cannot read the change log"), tables_->files[2]);
    return outcome;
  }
  // Empty when the entries do not account for the whole way from the old stamp to the new one.
  // Reporting a part of the changes as all of them would leave the caller's copy wrong for good,
  // so it is told to load everything.
  const std::optional<TouchedSince> touched = touchedBetween(entries, stamp, changes.stamp);
  if (!touched) return everything();
  switch (readChangedItems(*touched, changes)) {
    case ChangedItemsRead::kDone:
      break;
    case ChangedItemsRead::kTooMany:
      return everything();
    case ChangedItemsRead::kFailed:
      outcome.result = storeFailure(QStringLiteral("Cannot read the changes"), tables_->folder);
      return outcome;
  }
  outcome.value = std::move(changes);
  return outcome;
}

namespace {

// A text compared as the folder key compares it, in `out` (a stored name is
// at most 20 bytes, so no allocation).
std::string_view foldedInto(std::string_view text, std::array<char, data::kFolFolder.width>& out) {
  // "Recipes  " gives "RECIPES". The view points into `out` and is good only until the same array
  // is used again, so loadTables copies it for a map key and uses it directly only for a lookup.
  text = runtime::trimTrailingBlanks(text);
  const std::size_t length = std::min(text.size(), out.size());
  for (std::size_t i = 0; i < length; ++i)
    out[i] = static_cast<char>(runtime::toUpper(static_cast<std::uint8_t>(text[i])));
  return std::string_view(out.data(), length);
}

// A whole text (UTF-8) in the field rule's form, in `scratch` unless it is
// plain ASCII without an '&', which is its own form.
std::string_view fieldTextOfWhole(std::string_view utf8Text, std::string& scratch) {
  // The result lies either in `utf8Text` or in `scratch`, so both must stay unchanged while it is
  // in use. Plain ASCII is passed through without a copy.
  if (std::all_of(utf8Text.begin(), utf8Text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '&'; }))
    return utf8Text;
  scratch = platform::encodeFieldText(fromUtf8(utf8Text));
  return scratch;
}

// Stored notes with lines as the values have them: "\n" between them, not
// "\r\n". `text` may lie in `scratch`.
std::string_view withLineFeeds(std::string_view text, std::string& scratch) {
  // Drops a '\r' only when a '\n' follows directly: "a\r\nb\rc" becomes "a\nb\rc". The new text is
  // built apart and then moved into `scratch`, because `text` may be a view of that same string.
  if (text.find('\r') == std::string_view::npos) return text;
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    lines += text[at];
  }
  scratch = std::move(lines);
  return scratch;
}

// With is_transparent and std::equal_to<>, the map can be searched by a string_view. Otherwise
// each bookmark's folder lookup would have to build a std::string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// A bookmark as read, before its texts become values: its stored fields in
// one buffer, its item (if any) found once and checked once.
struct ReadBookmark {
  BookmarkId id = kNoBookmark;
  FolderId folder = kNoFolder;
  // The position of the record in the file when there is no item, else kWithPlace plus the item's
  // place. It only serves sorting; `place` below is the final position.
  std::uint64_t order = 0;
  // Points into the WholeItems that loadTables holds, so it is good only while that object lives.
  // `current` is true only when this is not null.
  const WholeItemList::Head* item = nullptr;
  bool current = false;  // the item matches the record
  // An offset and not a pointer, because the buffer moves as it grows while the records are read.
  std::size_t at = 0;    // title, address and notes side by side in the buffer
  std::uint16_t titleLength = 0;
  std::uint16_t addressLength = 0;
  std::uint16_t notesLength = 0;
  int place = 0;
};

// Everything read under the locks, put in order, then each bookmark handed
// to `handOver` as (its read form, title, address, notes as stored, the items).
template <typename HandOver>
Outcome<Snapshot> loadTables(const BookmarkRepository::Tables& tables,
                             const std::function<void(const Snapshot&, std::size_t)>& foldersRead,
                             HandOver handOver) {
  Outcome<Snapshot> outcome;
  Snapshot snapshot;
  WholeItems items;
  std::vector<ReadBookmark> read;
  std::string stored;  // every bookmark's stored title, address and notes
  std::vector<std::uint64_t> folderOrder;
  {
    // The locks are held for this block alone. The sorting and decoding below work from memory, so
    // a writer waits only for the reading.
    ReadLocks locks(tables.all());
    if (!locks.take()) {
      outcome.result = Result::failure(
          FailureKind::kBusy,
          QStringLiteral("The bookmark files are busy (another Vellico process is writing): %1")
              .arg(storeErrorText()),
          tables.folder);
      return outcome;
    }
    // Read under the same locks as the records, so that the stamp describes exactly this snapshot
    // and changesSince can go on from it.
    snapshot.stamp = readChangeStamp(tables.files);
    if (tables.wholePresent && readAllWholeItems(items) != 0) {
      outcome.result = storeFailure(QStringLiteral("Cannot read the whole texts"), tables.files[2]);
      return outcome;
    }

    // Raw order: a folder or bookmark that an older copy made (no item)
    // comes first, folders by name and bookmarks in record order; then the
    // others by their places.
    std::unordered_map<std::string, FolderId, TextHash, std::equal_to<>> byStoredName;
    std::array<char, data::kFolFolder.width> folding;

    // Each pass reads in batches under one lock; other copies' commits show
    // between batches, though the table locks above keep the program's
    // writers out.
    std::optional<store::ReadPass> pass(std::in_place, data::folderTable);
    store::SetFile(data::folderTable);
    for (;;) {
      store::Next(data::folderTable);
      if (lastError() == ErrorCode::kRecordNotAvailable) break;
      if (lastError() != 0) {
        outcome.result = storeFailure(QStringLiteral("Cannot read the folders"), tables.files[0]);
        return outcome;
      }
      Folder folder;
      folder.id = static_cast<FolderId>(store::Pointer(data::folderTable));
      const std::string_view name = data::folFolder().trimmed();
      folder.name = platform::decodeFieldText(name);
      // emplace keeps the first entry, so if two stored names fold to the same text, bookmarks go
      // to the folder that comes first in the file.
      byStoredName.emplace(std::string(foldedInto(name, folding)), folder.id);
      // folderOrder and snapshot.folders grow together: the same index means the same folder in
      // both, until the folders are put in their new order below.
      folderOrder.push_back(takeFolderItem(folder, items.folders));
      snapshot.folders.push_back(std::move(folder));
    }

    // emplace ends the folder pass before it begins the one over the bookmarks.
    pass.emplace(data::bookmarkTable);
    store::SetFile(data::bookmarkTable);
    for (std::uint64_t recordOrder = 0;; ++recordOrder) {
      store::Next(data::bookmarkTable);
      if (lastError() == ErrorCode::kRecordNotAvailable) break;
      if (lastError() != 0) {
        outcome.result = storeFailure(QStringLiteral("Cannot read the bookmarks"), tables.files[1]);
        return outcome;
      }
      ReadBookmark bookmark;
      bookmark.id = static_cast<BookmarkId>(store::Pointer(data::bookmarkTable));
      // The folder comes from the name in the record and not from the item's parent, so a bookmark
      // that another program filed elsewhere shows where that program put it. A blank name, or one
      // no folder has, leaves kNoFolder.
      const std::string_view storedFolder = data::velFolder().trimmed();
      if (!storedFolder.empty()) {
        if (auto found = byStoredName.find(foldedInto(storedFolder, folding));
            found != byStoredName.end())
          bookmark.folder = found->second;
      }
      // Each field is cut at its padding once: the check, the texts kept
      // and their decoding all work on what it holds.
      const std::string_view title = data::velTitle().trimmed();
      const std::string_view address = data::velAddress().trimmed();
      const std::string_view notes = data::velNotes().trimmed();
      bookmark.order = recordOrder;
      bookmark.item = items.bookmarks.find(bookmark.id);
      // The item's flag tells which form of check it was written with, and the record is checked
      // in the same form. An unreadable check counts as no match. The place is used either way: a
      // stale item loses its say over the texts, not over the order.
      if (bookmark.item != nullptr) {
        const std::uint8_t flags = bookmark.item->flags;
        bookmark.order = kWithPlace + bookmark.item->place;
        bookmark.current = (flags & kWholeCheckUnreadable) == 0 &&
                           bookmark.item->check == ((flags & kWholeTrimmedCheck) != 0
                                                        ? bookmarkFieldsCheck(title, address, notes)
                                                        : bookmarkRecordCheck(false));
      }
      // The three texts are appended without gaps, so one offset and three lengths are enough to
      // find them again.
      bookmark.at = stored.size();
      bookmark.titleLength = static_cast<std::uint16_t>(title.size());
      bookmark.addressLength = static_cast<std::uint16_t>(address.size());
      bookmark.notesLength = static_cast<std::uint16_t>(notes.size());
      stored.append(title).append(address).append(notes);
      read.push_back(bookmark);
    }
    pass.reset();
    runtime::errorState().clear();
  }

  // Children of each parent, folders and bookmarks in one order.
  struct Placed {
    std::uint64_t order;
    bool isFolder;
    std::uint32_t index;
  };
  std::unordered_map<FolderId, std::size_t> indexOf;
  indexOf.reserve(snapshot.folders.size());
  for (std::size_t i = 0; i < snapshot.folders.size(); ++i) indexOf[snapshot.folders[i].id] = i;
  for (Folder& folder : snapshot.folders)
    if (!indexOf.contains(folder.parent)) folder.parent = kNoFolder;
  // The children of folder i at i, of the top level (Unfiled) at the end.
  const std::size_t topList = snapshot.folders.size();
  // Turns a parent into the index of its list of children. An unknown parent goes to the top list
  // too, so the index is valid for any id.
  const auto listOf = [&](FolderId parent) {
    if (parent == kNoFolder) return topList;
    const auto found = indexOf.find(parent);
    return found == indexOf.end() ? topList : found->second;
  };
  std::vector<std::vector<Placed>> children(snapshot.folders.size() + 1);
  for (std::size_t i = 0; i < snapshot.folders.size(); ++i)
    children[listOf(snapshot.folders[i].parent)].push_back(
        {folderOrder[i], true, static_cast<std::uint32_t>(i)});
  for (std::size_t i = 0; i < read.size(); ++i)
    children[listOf(read[i].folder)].push_back(
        {read[i].order, false, static_cast<std::uint32_t>(i)});
  for (std::vector<Placed>& list : children) {
    // Between equal orders, folders come before bookmarks and folders go by name. Bookmarks with
    // equal orders compare as equal, and the stable sort leaves them as they were read.
    std::stable_sort(list.begin(), list.end(), [&](const Placed& a, const Placed& b) {
      if (a.order != b.order) return a.order < b.order;
      if (a.isFolder != b.isFolder) return a.isFolder;
      if (a.isFolder)
        return snapshot.folders[a.index].name.compare(snapshot.folders[b.index].name,
                                                      Qt::CaseInsensitive) < 0;
      return false;
    });
    // Folders and bookmarks share one run of numbers in each list. Orders such as kWithPlace + 5
    // for a folder and kWithPlace + 9 for a bookmark become places 0 and 1.
    int place = 0;
    for (const Placed& child : list) {
      if (child.isFolder) {
        snapshot.folders[child.index].place = place++;
      } else {
        read[child.index].place = place++;
      }
    }
  }

  // Folders parents first (a walk from the top, so a loop in bad data
  // stays out of reach and its folders go to the top).
  std::vector<Folder> folders;
  std::vector<std::size_t> folderLists;  // each one's list of children
  folders.reserve(snapshot.folders.size());
  std::vector<char> reached(snapshot.folders.size(), 0);
  // Depth first, so that each folder's subtree follows it.
  const auto walk = [&](std::size_t top) {
    // An explicit stack, so that deep nesting does not use up the call stack. Children are pushed
    // last to first, which makes the first child the next one taken.
    std::vector<std::size_t> stack;
    const auto pushChildren = [&](std::size_t list) {
      for (auto it = children[list].rbegin(); it != children[list].rend(); ++it)
        if (it->isFolder && !reached[it->index]) stack.push_back(it->index);
    };
    pushChildren(top);
    while (!stack.empty()) {
      const std::size_t index = stack.back();
      stack.pop_back();
      // Each folder is handed out once, even if bad data were to lead to it again; this is also
      // what makes the walk end.
      if (reached[index]) continue;
      reached[index] = 1;
      folders.push_back(snapshot.folders[index]);
      folderLists.push_back(index);
      pushChildren(index);
    }
  };
  walk(topList);
  // What the walk from the top missed hangs on a loop. If A's parent is B and B's is A, the one
  // that comes first, say A, is put at the top, and the walk from it then finds B as its child.
  // `reached` is set before that walk, so it does not come back to A.
  for (std::size_t i = 0; i < snapshot.folders.size(); ++i) {
    if (reached[i]) continue;
    snapshot.folders[i].parent = kNoFolder;
    reached[i] = 1;
    folders.push_back(snapshot.folders[i]);
    folderLists.push_back(i);
    walk(i);
  }
  // From here snapshot.folders is in walk order, and the old indices of folderOrder, indexOf and
  // `children` no longer fit it. Only folderLists still leads from the new order to the lists of
  // children.
  snapshot.folders = std::move(folders);
  // The top list goes last, so the bookmarks without a folder are handed over after those of all
  // the folders.
  folderLists.push_back(topList);

  // The bookmarks by folder, each one's values made as it is handed over.
  std::vector<std::uint32_t> handOrder;
  handOrder.reserve(read.size());
  for (const std::size_t list : folderLists)
    for (const Placed& child : children[list])
      if (!child.isFolder) handOrder.push_back(child.index);
  children = {};
  // Called once, before the first bookmark, when the folders are final. The count lets the
  // receiver reserve its room.
  foldersRead(snapshot, handOrder.size());
  for (std::size_t n = 0; n < handOrder.size(); ++n) {
    // The order jumps about the read records: fetch ahead what comes next.
    constexpr std::size_t kAhead = 4;
    // Only a matter of speed: the results are the same without it. The record is fetched 8 steps
    // ahead and its text 4 steps ahead, so the record has likely arrived by the time its offset is
    // needed to find the text.
    if (n + kAhead < handOrder.size()) {
      const ReadBookmark& ahead = read[handOrder[n + kAhead]];
      __builtin_prefetch(stored.data() + ahead.at);
      __builtin_prefetch(stored.data() + ahead.at + 64);
      if (n + 2 * kAhead < handOrder.size()) __builtin_prefetch(&read[handOrder[n + 2 * kAhead]]);
    }
    const ReadBookmark& from = read[handOrder[n]];
    // With `at` 100 and lengths 5, 20 and 3, the title is bytes 100 to 104, the address 105 to 124
    // and the notes 125 to 127. The views are good only during the call of handOver that follows.
    const std::string_view title(stored.data() + from.at, from.titleLength);
    const std::string_view address(title.data() + title.size(), from.addressLength);
    const std::string_view notes(address.data() + address.size(), from.notesLength);
    handOver(from, title, address, notes, items);
  }
  outcome.value.emplace(std::move(snapshot));
  return outcome;
}

}  // namespace

namespace {

// A field text decoded with its trailing blanks, which are text here and
// not padding.
QString decodedWhole(std::string_view text) {
  // Decoding drops trailing blanks, so they are counted in the field text and put back: "ab" with
  // two blanks after it comes back with both.
  QString decoded = platform::decodeFieldText(text);
  const std::size_t blanks = text.size() - runtime::trimTrailingBlanks(text).size();
  if (blanks != 0) decoded += QString(static_cast<qsizetype>(blanks), QLatin1Char(' '));
  return decoded;
}

}  // namespace

// The notes need no change of line breaks here, because loadFields has already passed the stored
// ones through withLineFeeds.
Bookmark BookmarkFields::values() const {
  Bookmark bookmark;
  bookmark.id = id;
  bookmark.folder = folder;
  bookmark.place = place;
  bookmark.title = decodedWhole(title);
  bookmark.address = platform::decodeAddress(address);
  bookmark.notes = decodedWhole(notes);
  bookmark.tags = tags;
  bookmark.keyword = keyword;
  bookmark.added = added;
  bookmark.changed = changed;
  bookmark.onlyStoredFields = onlyStoredFields;
  return bookmark;
}

Outcome<Snapshot> BookmarkRepository::load() {
  Outcome<Snapshot> outcome;
  std::vector<Bookmark> bookmarks;
  // The list is collected on the side and joined to the snapshot only when the load succeeded. It
  // has the order of the handing over: folder by folder, each in its places.
  outcome = load([&](const Snapshot&, std::size_t count) { bookmarks.reserve(count); },
                 [&](Bookmark& bookmark) { bookmarks.push_back(std::move(bookmark)); });
  if (outcome.ok()) outcome.value->bookmarks = std::move(bookmarks);
  return outcome;
}

Outcome<Snapshot> BookmarkRepository::load(
    const std::function<void(const Snapshot&, std::size_t)>& foldersRead,
    const std::function<void(Bookmark&)>& take) {
  Bookmark bookmark;
  return loadTables(*tables_, foldersRead,
                    [&](const ReadBookmark& from, std::string_view title, std::string_view address,
                        std::string_view notes, const WholeItems& items) {
                      const WholeItemList::Head* item = from.item;
                      // The one object serves every bookmark, and `take` may move its texts away.
                      // Resetting it also keeps the tags, keyword and dates of one bookmark from
                      // showing in the next that has no item.
                      bookmark = Bookmark{};
                      bookmark.id = from.id;
                      bookmark.folder = from.folder;
                      bookmark.place = from.place;
                      bookmark.title = from.current && (item->flags & kWholeNameInRecord) == 0
                                           ? fromUtf8(items.bookmarks.part(*item, 0))
                                           : platform::decodeFieldText(title);
                      bookmark.address = platform::decodeAddress(address);
                      bookmark.notes = from.current && (item->flags & kWholeNotesInRecord) == 0
                                           ? fromUtf8(items.bookmarks.part(*item, 1))
                                           : shownNotes(notes);
                      // Marks a bookmark whose record was changed without its item. Its title and
                      // notes are then the record's own, perhaps cut, while the keyword, tags and
                      // dates below still come from the item.
                      bookmark.onlyStoredFields = item != nullptr && !from.current;
                      if (item != nullptr) {
                        bookmark.keyword = fromUtf8(items.bookmarks.part(*item, 2));
                        bookmark.tags = tagsOf(items.bookmarks.part(*item, 3));
                        bookmark.added = shownDate(item->added);
                        bookmark.changed = shownDate(item->changed);
                      }
                      take(bookmark);
                    });
}

Outcome<Snapshot> BookmarkRepository::loadFields(
    const std::function<void(const Snapshot&, std::size_t)>& foldersRead,
    const std::function<void(const BookmarkFields&)>& take) {
  // `fields` and the three scratch texts are reused for each bookmark, which spares allocations. A
  // receiver that wants to keep something after `take` returns must copy it.
  BookmarkFields fields;
  std::string title;
  std::string address;
  std::string notes;
  return loadTables(
      *tables_, foldersRead,
      [&](const ReadBookmark& from, std::string_view storedTitle, std::string_view storedAddress,
          std::string_view storedNotes, const WholeItems& items) {
        const WholeItemList::Head* item = from.item;
        fields.id = from.id;
        fields.folder = from.folder;
        fields.place = from.place;
        fields.title = from.current && (item->flags & kWholeNameInRecord) == 0
                           ? fieldTextOfWhole(items.bookmarks.part(*item, 0), title)
                           : platform::canonicalFieldText(storedTitle, title);
        fields.address = platform::canonicalAddress(storedAddress, address);
        if (from.current && (item->flags & kWholeNotesInRecord) == 0) {
          fields.notes = fieldTextOfWhole(items.bookmarks.part(*item, 1), notes);
        } else {
          // Both steps may use the same scratch text: withLineFeeds finishes reading its input
          // before it replaces the scratch.
          fields.notes = withLineFeeds(platform::canonicalFieldText(storedNotes, notes), notes);
        }
        fields.onlyStoredFields = item != nullptr && !from.current;
        // Cleared for each bookmark, because the one before may have left its values here and a
        // bookmark without an item sets none.
        fields.keyword.clear();
        fields.tags.clear();
        fields.added = fields.changed = QDateTime();
        if (item != nullptr) {
          if (const std::string_view keyword = items.bookmarks.part(*item, 2); !keyword.empty())
            fields.keyword = fromUtf8(keyword);
          if (const std::string_view tags = items.bookmarks.part(*item, 3); !tags.empty())
            fields.tags = tagsOf(tags);
          fields.added = shownDate(item->added);
          fields.changed = shownDate(item->changed);
        }
        take(fields);
      });
}

Outcome<std::optional<KeptAddress>> BookmarkRepository::keptAt(const QString& address) {
  Outcome<std::optional<KeptAddress>> outcome;
  // Both sides are brought to a comparable form: the address asked for here, and the stored ones
  // in the loop below.
  const std::string wanted = app::comparableAddress(address);
  // Only the addresses first: most addresses being added are new.
  std::unordered_set<BookmarkId> same;
  {
    const store::ReadPass pass(data::bookmarkTable);
    store::SetFile(data::bookmarkTable);
    for (;;) {
      store::Next(data::bookmarkTable);
      if (lastError() == ErrorCode::kRecordNotAvailable) break;
      if (lastError() != 0) {
        outcome.result =
            storeFailure(QStringLiteral("Cannot read the bookmarks"), tables_->files[1]);
        return outcome;
      }
      if (app::comparableStoredAddress(data::velAddress().trimmed()) == wanted)
        same.insert(static_cast<BookmarkId>(store::Pointer(data::bookmarkTable)));
    }
    runtime::errorState().clear();
  }
  // A present but empty inner value means "read well, not kept", as opposed to a failure, where
  // there is no outer value.
  outcome.value.emplace();
  if (same.empty()) return outcome;
  // Which of them comes first needs the order of everything.
  Outcome<Snapshot> loaded = load();
  if (!loaded.ok()) {
    outcome.result = loaded.result;
    outcome.value.reset();
    return outcome;
  }
  for (Bookmark& bookmark : loaded.value->bookmarks) {
    // Compared again, because the load is a second reading: another process may have changed the
    // bookmark in the meantime.
    if (!same.contains(bookmark.id) || app::comparableAddress(bookmark.address) != wanted) continue;
    outcome.value->emplace(KeptAddress{bookmark, loaded.value->path(bookmark.folder)});
    break;
  }
  return outcome;
}

// ---------------------------------------------------------------- writing

namespace {

// A new folder record and its item. REQUIRES: a write transaction.
Outcome<FolderId> createFolder(std::vector<FolderEntry>& entries, FolderId parent,
                               const QString& name, RootKind root,
                               std::optional<std::uint32_t> place, double added, double changed,
                               const QString& where) {
  // Steps must keep this order. The search for a free name overwrites the folder buffer, so the
  // record is filled after it; and the item is made last, while the buffer still holds the new
  // record for its check. `place` is given by an import and otherwise handed out here.
  Outcome<FolderId> outcome;
  int error = 0;
  const std::optional<std::string> stored = uniqueStoredName(name, kNoFolder, error);
  if (!stored) {
    outcome.result = storeFailure(QStringLiteral("Cannot name the folder"), where);
    return outcome;
  }
  if (!place) place = takePlaces(1, error);
  if (!place) {
    outcome.result = storeFailure(QStringLiteral("Cannot place the folder"), where);
    return outcome;
  }
  data::folderRecord.fill(' ');
  data::folFolder() = *stored;
  store::Add(data::folderTable);
  if (lastError() != 0) {
    outcome.result = storeFailure(QStringLiteral("Cannot add the folder"), where);
    return outcome;
  }
  const auto id = static_cast<FolderId>(store::Pointer(data::folderTable));
  // Bookmarks that an older program left filed under this name show in the
  // new folder from now on.
  std::vector<BookmarkId> adopted;
  if (!bookmarksFiledIn(*stored, adopted)) {
    outcome.result = storeFailure(QStringLiteral("Cannot read the folder's bookmarks"), where);
    return outcome;
  }
  // The records of these bookmarks do not change, but the folder they show in does. Noting them
  // puts them into the log, so that a reader using changesSince moves them as well.
  for (const BookmarkId bookmark : adopted) noteTouched(kWholeBookmarkKind, bookmark);
  const double stamp = now();
  if (writeWholeItem(folderItem(id, parent, name, root, *place, added > 0 ? added : stamp,
                                changed > 0 ? changed : stamp)) != 0) {
    outcome.result = storeFailure(QStringLiteral("Cannot keep the folder's whole name"), where);
    return outcome;
  }
  // Lets later steps of the same write find the new folder as a parent or a sibling. It may move
  // the vector, so pointers from entryOf and childNamed are no longer good after this.
  entries.push_back({id, parent, name, *stored});
  outcome.value = id;
  return outcome;
}

// The stored name of folder `id` (blank for kNoFolder), read from FOLDER.
std::optional<std::string> storedFolderName(FolderId id) {
  // Also loads the folder's record into the shared buffer, and several callers use it for just
  // that before they check or change the record. For kNoFolder nothing is read and the buffer
  // stays as it was.
  if (id == kNoFolder) return std::string();
  store::GetByPointer(data::folderTable, static_cast<std::int32_t>(id));
  if (lastError() != 0) return std::nullopt;
  return std::string(data::folFolder().trimmed());
}

Result gone(const char* what, const QString& where) {
  return Result::failure(FailureKind::kGone,
                         QStringLiteral("The %1 is no longer there").arg(QLatin1String(what)),
                         where);
}

}  // namespace

namespace {

// Begins a write: refused on a read-only open, else the transaction over
// every table with the 2-second lock wait.
Result beginWrite(const BookmarkRepository::Tables& tables, WriteTransaction& transaction) {
  if (tables.mode == OpenMode::kReadOnly) {
    return Result::failure(FailureKind::kReadOnly,
                           QStringLiteral("The bookmarks are open to read only"), tables.folder);
  }
  return transaction.begin(tables);
}

}  // namespace

Outcome<FolderId> BookmarkRepository::addFolder(const Folder& folder) {
  Outcome<FolderId> outcome;
  if (outcome.result = checkFolderName(folder.name); !outcome.ok()) return outcome;
  WriteTransaction transaction;
  if (outcome.result = beginWrite(*tables_, transaction); !outcome.ok()) return outcome;
  std::vector<FolderEntry> entries;
  if (outcome.result = readFolderEntries(*tables_, entries); !outcome.ok()) return outcome;
  // A parent deleted since the caller last read is reported as gone. Storing it anyway would make
  // the folder appear at the top instead.
  if (folder.parent != kNoFolder && entryOf(entries, folder.parent) == nullptr) {
    outcome.result = gone("parent folder", tables_->folder);
    return outcome;
  }
  if (childNamed(entries, folder.parent, folder.name) != nullptr) {
    outcome.result = Result::failure(
        FailureKind::kDuplicate,
        QStringLiteral("A folder \"%1\" is already there").arg(folder.name), tables_->folder);
    return outcome;
  }
  outcome = createFolder(entries, folder.parent, folder.name, folder.root, std::nullopt,
                         storedDate(folder.added), storedDate(folder.changed), tables_->folder);
  if (!outcome.ok()) return outcome;
  // The new id is taken back when the commit fails, as no such record was saved.
  if (outcome.result = transaction.commit(tables_->folder); !outcome.ok()) outcome.value.reset();
  return outcome;
}

namespace {

// The folder at `path`, the missing ones made. REQUIRES: a write transaction.
Outcome<FolderId> folderMadeAt(const BookmarkRepository::Tables& tables, const QStringList& path) {
  Outcome<FolderId> outcome;
  std::vector<FolderEntry> entries;
  if (outcome.result = readFolderEntries(tables, entries); !outcome.ok()) return outcome;
  FolderId parent = kNoFolder;
  // For the path A, B with neither there, A is made at the top and then B inside it. A folder that
  // exists is matched whatever its letter case and keeps its own spelling. If every step exists,
  // no folder is made.
  for (const QString& name : path) {
    if (const FolderEntry* child = childNamed(entries, parent, name)) {
      parent = child->id;
      continue;
    }
    Outcome<FolderId> made =
        createFolder(entries, parent, name, RootKind::kNone, std::nullopt, 0, 0, tables.folder);
    if (!made.ok()) return made;
    parent = *made.value;
  }
  outcome.value = parent;
  return outcome;
}

Result checkFolderPath(const QStringList& path) {
  for (const QString& name : path)
    if (Result checked = checkFolderName(name); !checked.ok()) return checked;
  return {};
}

}  // namespace

Outcome<FolderId> BookmarkRepository::folderAtPath(const QStringList& path) {
  Outcome<FolderId> outcome;
  if (outcome.result = checkFolderPath(path); !outcome.ok()) return outcome;
  // An empty path is the place without a folder, which needs neither a lock nor a transaction.
  if (path.isEmpty()) {
    outcome.value = kNoFolder;
    return outcome;
  }
  WriteTransaction transaction;
  if (outcome.result = beginWrite(*tables_, transaction); !outcome.ok()) return outcome;
  outcome = folderMadeAt(*tables_, path);
  if (!outcome.ok()) return outcome;
  if (outcome.result = transaction.commit(tables_->folder); !outcome.ok()) outcome.value.reset();
  return outcome;
}

Outcome<BookmarkId> BookmarkRepository::addBookmark(const Bookmark& bookmark,
                                                    const QStringList& folderPath) {
  Outcome<BookmarkId> outcome;
  if (outcome.result = checkFolderPath(folderPath); !outcome.ok()) return outcome;
  WriteTransaction transaction;
  if (outcome.result = beginWrite(*tables_, transaction); !outcome.ok()) return outcome;
  const Outcome<FolderId> folder = folderMadeAt(*tables_, folderPath);
  if (!folder.ok()) {
    outcome.result = folder.result;
    return outcome;
  }
  // The path decides where the bookmark goes, whatever folder the caller's value has. Folders and
  // bookmark share one transaction: if the bookmark is refused, say for too long an address, the
  // folders just made are undone too.
  Bookmark filed = bookmark;
  filed.folder = *folder.value;
  outcome = addInTransaction(filed);
  if (!outcome.ok()) return outcome;
  if (outcome.result = transaction.commit(tables_->folder); !outcome.ok()) outcome.value.reset();
  return outcome;
}

Outcome<BookmarkId> BookmarkRepository::addBookmark(const Bookmark& bookmark) {
  Outcome<BookmarkId> outcome;
  WriteTransaction transaction;
  if (outcome.result = beginWrite(*tables_, transaction); !outcome.ok()) return outcome;
  outcome = addInTransaction(bookmark);
  if (!outcome.ok()) return outcome;
  if (outcome.result = transaction.commit(tables_->folder); !outcome.ok()) outcome.value.reset();
  return outcome;
}

// REQUIRES a write transaction, and leaves the commit to the caller. On a failure, the records
// already added are undone when the caller's transaction is destroyed.
Outcome<BookmarkId> BookmarkRepository::addInTransaction(const Bookmark& bookmark) {
  Outcome<BookmarkId> outcome;
  if (bookmark.address.trimmed().isEmpty()) {
    outcome.result =
        Result::failure(FailureKind::kBadInput, QStringLiteral("A bookmark needs an address"));
    return outcome;
  }
  const std::optional<std::string> storedFolder = storedFolderName(bookmark.folder);
  if (!storedFolder) {
    outcome.result = gone("folder", tables_->folder);
    return outcome;
  }
  const EncodedBookmark encoded = encodeBookmark(bookmark, *storedFolder);
  if (encoded.addressTooLong) {
    outcome.result =
        Result::failure(FailureKind::kBadInput,
                        QStringLiteral("The address is longer than its field of %1 characters")
                            .arg(data::kVelAddress.width));
    return outcome;
  }
  store::Add(data::bookmarkTable);
  if (lastError() != 0) {
    outcome.result = storeFailure(QStringLiteral("Cannot add the bookmark"), tables_->files[1]);
    return outcome;
  }
  Bookmark added = bookmark;
  added.id = static_cast<BookmarkId>(store::Pointer(data::bookmarkTable));
  const QDateTime stamp = QDateTime::currentDateTimeUtc();
  // Dates the caller gives are kept. A missing date of adding becomes the present time, and a
  // missing date of change becomes the date of adding, so a new bookmark does not look edited.
  if (!added.added.isValid()) added.added = stamp;
  if (!added.changed.isValid()) added.changed = added.added;
  // Taken at once, while the buffer still holds the record as added, and then put over the one
  // bookmarkItem computes after the place has been handed out.
  const std::uint64_t check = bookmarkRecordCheck();
  int error = 0;
  const std::optional<std::uint32_t> place = takePlaces(1, error);
  // The 0 only allows the item to be built when no place could be had. The test below then fails
  // first, so that item is not written.
  WholeItem item = bookmarkItem(added, encoded, bookmark.folder, place.value_or(0));
  item.check = check;
  if (!place || writeWholeItem(item) != 0) {
    outcome.result =
        storeFailure(QStringLiteral("Cannot keep the bookmark's whole texts"), tables_->files[2]);
    return outcome;
  }
  outcome.value = added.id;
  return outcome;
}

Result BookmarkRepository::updateBookmark(const Bookmark& bookmark) {
  if (bookmark.address.trimmed().isEmpty())
    return Result::failure(FailureKind::kBadInput, QStringLiteral("A bookmark needs an address"));
  WriteTransaction transaction;
  if (Result begun = beginWrite(*tables_, transaction); !begun.ok()) return begun;
  const std::optional<std::string> storedFolder = storedFolderName(bookmark.folder);
  if (!storedFolder) return gone("folder", tables_->folder);
  // Finds out whether the bookmark still exists and makes its record the current one, which the
  // Put below replaces after encodeBookmark has filled the buffer anew.
  store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(bookmark.id));
  if (lastError() != 0) return gone("bookmark", tables_->folder);
  int error = 0;
  const std::optional<WholeItem> old = readWholeItem(kWholeBookmarkKind, bookmark.id, error);
  if (error != 0)
    return storeFailure(QStringLiteral("Cannot read the whole texts"), tables_->files[2]);
  const EncodedBookmark encoded = encodeBookmark(bookmark, *storedFolder);
  if (encoded.addressTooLong) {
    return Result::failure(FailureKind::kBadInput,
                           QStringLiteral("The address is longer than its field of %1 characters")
                               .arg(data::kVelAddress.width));
  }
  store::Put(data::bookmarkTable);
  if (lastError() != 0)
    return storeFailure(QStringLiteral("Cannot change the bookmark"), tables_->files[1]);
  const std::uint64_t check = bookmarkRecordCheck();
  std::optional<std::uint32_t> place;
  // A bookmark that stays in its folder keeps its place in the order. One that changes folder, or
  // has no item yet, takes a new place after those handed out before.
  if (old && old->parent == bookmark.folder) {
    place = old->place;
  } else {
    place = takePlaces(1, error);
  }
  Bookmark changed = bookmark;
  // The date of adding on file wins over the caller's, so an edit cannot change it. The caller's
  // is used only when none is kept.
  if (old && old->added > 0) changed.added = shownDate(old->added);
  changed.changed = QDateTime::currentDateTimeUtc();
  WholeItem item = bookmarkItem(changed, encoded, bookmark.folder, place.value_or(0));
  item.check = check;
  if (!place || writeWholeItem(item) != 0)
    return storeFailure(QStringLiteral("Cannot keep the bookmark's whole texts"),
                        tables_->files[2]);
  return transaction.commit(tables_->folder);
}

namespace {

// The item of the bookmark in VEL:RECORD, or one made from the record when
// it has none or a stale one. `error` is set when the read failed.
WholeItem currentBookmarkItem(BookmarkId id, int& error) {
  // REQUIRES the bookmark's record in the buffer. A matching item is returned with its check
  // renewed in the trimmed form. For a stale one the record's texts count as the whole texts, but
  // the keyword, tags, dates and place are saved from it. The parent is not carried over then:
  // callers set it.
  const std::uint64_t check = bookmarkRecordCheck();
  std::optional<WholeItem> item = readWholeItem(kWholeBookmarkKind, id, error);
  if (item && bookmarkRecordMatches(item->check, item->flags)) {
    item->check = check;
    item->flags |= kWholeTrimmedCheck;
    return *item;
  }
  WholeItem fresh;
  fresh.kind = kWholeBookmarkKind;
  fresh.link = id;
  fresh.check = check;
  fresh.flags = kWholeNameInRecord | kWholeNotesInRecord | kWholeTrimmedCheck;
  fresh.parts = {std::string(), std::string(), item ? part(*item, 2) : std::string(),
                 item ? part(*item, 3) : std::string()};
  if (item) {
    fresh.added = item->added;
    fresh.changed = item->changed;
    fresh.place = item->place;
  }
  return fresh;
}

// The same for the folder in FOL:RECORD, with its whole name `name`.
WholeItem currentFolderItem(FolderId id, const QString& name, int& error) {
  // REQUIRES the folder's record in the buffer. A stale item is built anew around `name`, but its
  // parent, root, place and dates are kept, since the record cannot supply them.
  std::optional<WholeItem> item = readWholeItem(kWholeFolderKind, id, error);
  if (item && folderRecordMatches(item->check, item->flags)) {
    item->check = folderRecordCheck();
    item->flags |= kWholeTrimmedCheck;
    return *item;
  }
  return folderItem(id, item ? item->parent : kNoFolder, name,
                    item ? static_cast<RootKind>(item->root) : RootKind::kNone,
                    item ? item->place : 0, item ? item->added : 0, item ? item->changed : 0);
}

}  // namespace

Result BookmarkRepository::moveBookmark(BookmarkId id, FolderId folder) {
  WriteTransaction transaction;
  if (Result begun = beginWrite(*tables_, transaction); !begun.ok()) return begun;
  const std::optional<std::string> storedFolder = storedFolderName(folder);
  if (!storedFolder) return gone("folder", tables_->folder);
  store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(id));
  if (lastError() != 0) return gone("bookmark", tables_->folder);
  int error = 0;
  WholeItem item = currentBookmarkItem(id, error);
  if (error != 0)
    return storeFailure(QStringLiteral("Cannot read the whole texts"), tables_->files[2]);
  // The item was read before this change. Its check stays good: loadTables checks such an item by
  // title, address and notes alone, so a new folder name does not make it stale.
  data::velFolder() = *storedFolder;
  store::Put(data::bookmarkTable);
  if (lastError() != 0)
    return storeFailure(QStringLiteral("Cannot move the bookmark"), tables_->files[1]);
  const std::optional<std::uint32_t> place = takePlaces(1, error);
  item.parent = folder;
  item.place = place.value_or(0);
  item.changed = now();
  if (!place || writeWholeItem(item) != 0)
    return storeFailure(QStringLiteral("Cannot keep the bookmark's place"), tables_->files[2]);
  return transaction.commit(tables_->folder);
}

Result BookmarkRepository::moveFolder(FolderId id, FolderId parent) {
  WriteTransaction transaction;
  if (Result begun = beginWrite(*tables_, transaction); !begun.ok()) return begun;
  std::vector<FolderEntry> entries;
  if (Result read = readFolderEntries(*tables_, entries); !read.ok()) return read;
  const FolderEntry* entry = entryOf(entries, id);
  if (entry == nullptr) return gone("folder", tables_->folder);
  if (parent != kNoFolder && entryOf(entries, parent) == nullptr)
    return gone("folder it was to go into", tables_->folder);
  // Asks whether the target lies in the folder being moved, the folder itself included. Without
  // this, a folder moved into its own child would form a loop that cannot be reached from the top.
  if (isWithin(entries, parent, id)) {
    return Result::failure(FailureKind::kBadInput,
                           QStringLiteral("A folder cannot go into itself or a folder inside it"),
                           tables_->folder);
  }
  if (childNamed(entries, parent, entry->name, id) != nullptr) {
    return Result::failure(FailureKind::kDuplicate,
                           QStringLiteral("A folder \"%1\" is already there").arg(entry->name),
                           tables_->folder);
  }
  const QString name = entry->name;
  // Loads the folder's record, which currentFolderItem needs for its check. The record is not
  // changed: nesting lives in the item alone, and since the stored name stays, the bookmarks stay
  // filed.
  if (!storedFolderName(id)) return gone("folder", tables_->folder);
  int error = 0;
  WholeItem item = currentFolderItem(id, name, error);
  const std::optional<std::uint32_t> place = error == 0 ? takePlaces(1, error) : std::nullopt;
  item.parent = parent;
  item.place = place.value_or(0);
  item.changed = now();
  if (!place || writeWholeItem(item) != 0)
    return storeFailure(QStringLiteral("Cannot keep the folder's place"), tables_->files[2]);
  return transaction.commit(tables_->folder);
}

Result BookmarkRepository::renameFolder(FolderId id, const QString& name) {
  if (Result checked = checkFolderName(name); !checked.ok()) return checked;
  WriteTransaction transaction;
  if (Result begun = beginWrite(*tables_, transaction); !begun.ok()) return begun;
  std::vector<FolderEntry> entries;
  if (Result read = readFolderEntries(*tables_, entries); !read.ok()) return read;
  const FolderEntry* entry = entryOf(entries, id);
  if (entry == nullptr) return gone("folder", tables_->folder);
  if (childNamed(entries, entry->parent, name, id) != nullptr) {
    return Result::failure(FailureKind::kDuplicate,
                           QStringLiteral("A folder \"%1\" is already there").arg(name),
                           tables_->folder);
  }
  // Copied before the record changes, because the bookmarks still filed under the old name are
  // looked up by it further down.
  const std::string oldStored = entry->stored;
  int error = 0;
  // The folder's own stored name does not count as taken. Going from "Recipes from grandmother" to
  // "Recipes from grandmothers", both are cut to "Recipes from grandmo", so a folder stored under
  // that name keeps it and only its item is written.
  const std::optional<std::string> stored = uniqueStoredName(name, id, error);
  if (!stored) return storeFailure(QStringLiteral("Cannot name the folder"), tables_->files[0]);
  if (!storedFolderName(id)) return gone("folder", tables_->folder);
  std::optional<WholeItem> old = readWholeItem(kWholeFolderKind, id, error);
  if (error != 0)
    return storeFailure(QStringLiteral("Cannot read the whole names"), tables_->files[2]);
  if (*stored != oldStored) {
    // Bookmarks that an older program left filed under the new name show in
    // the folder from now on.
    std::vector<BookmarkId> adopted;
    // Must come before the folder's own bookmarks are carried over, or those would be mixed with
    // the ones already under the new name. For these only the log needs a note: their records have
    // the right name.
    if (!bookmarksFiledIn(*stored, adopted))
      return storeFailure(QStringLiteral("Cannot read the folder's bookmarks"), tables_->files[1]);
    for (const BookmarkId bookmark : adopted) noteTouched(kWholeBookmarkKind, bookmark);
    if (!storedFolderName(id)) return gone("folder", tables_->folder);
    data::folFolder() = *stored;
    store::Put(data::folderTable);
    if (lastError() != 0)
      return storeFailure(QStringLiteral("Cannot rename the folder"), tables_->files[0]);
    // Its bookmarks are filed by the stored name: they go with it.
    std::vector<BookmarkId> filed;
    // The whole list is made before the first Put, since each Put takes a bookmark out of the old
    // name's stretch of the key.
    if (!bookmarksFiledIn(oldStored, filed))
      return storeFailure(QStringLiteral("Cannot read the folder's bookmarks"), tables_->files[1]);
    for (const BookmarkId bookmark : filed) {
      store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(bookmark));
      // Put runs only when the record was found, so the one test below covers a failure of either
      // step.
      if (lastError() == 0) {
        data::velFolder() = *stored;
        store::Put(data::bookmarkTable);
      }
      if (lastError() != 0)
        return storeFailure(QStringLiteral("Cannot carry the bookmarks to the new name"),
                            tables_->files[1]);
    }
    // Loads the folder as it is now stored. folderItem computes the check from the buffer and
    // compares the new name with it, so an old record there would make the item stale from the
    // start.
    if (!storedFolderName(id)) return gone("folder", tables_->folder);
  }
  // The parent, root, place and date of adding are carried over; only the name and the date of
  // change are new.
  WholeItem item =
      folderItem(id, entry->parent, name, old ? static_cast<RootKind>(old->root) : RootKind::kNone,
                 old ? old->place : 0, old ? old->added : 0, now());
  if (writeWholeItem(item) != 0)
    return storeFailure(QStringLiteral("Cannot keep the folder's whole name"), tables_->files[2]);
  return transaction.commit(tables_->folder);
}

namespace {

// Returns 0 or the store's code. Delete acts on the record just loaded, so it must not run when
// the lookup failed. The item goes with the record, so none is left behind without a bookmark.
int deleteBookmarkRecord(BookmarkId id) {
  store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(id));
  if (lastError() == 0) store::Delete(data::bookmarkTable);
  if (lastError() != 0) return lastError();
  return deleteWholeItem(kWholeBookmarkKind, id);
}

}  // namespace

Result BookmarkRepository::deleteFolder(FolderId id, DeletedFolderContents contents) {
  WriteTransaction transaction;
  if (Result begun = beginWrite(*tables_, transaction); !begun.ok()) return begun;
  std::vector<FolderEntry> entries;
  if (Result read = readFolderEntries(*tables_, entries); !read.ok()) return read;
  const FolderEntry* entry = entryOf(entries, id);
  if (entry == nullptr) return gone("folder", tables_->folder);
  // A copy, as the values are needed for the bookmarks, the inner folders and the deletion below.
  const FolderEntry deleted = *entry;
  const auto failed = [this] {
    return storeFailure(QStringLiteral("Cannot delete the folder"), tables_->folder);
  };
  // With kDeleteThem this grows to the folder and everything nested in it at any depth. Otherwise
  // it stays the one folder, and what it contains is moved out instead.
  std::vector<FolderEntry> going{deleted};
  if (contents == DeletedFolderContents::kDeleteThem) {
    for (const FolderEntry& inner : entries)
      if (inner.id != id && isWithin(entries, inner.id, id)) going.push_back(inner);
  }
  // The bookmarks are dealt with while the folders still exist. They belong to a folder by its
  // stored name only, so removing the folder first would leave records filed under a name that no
  // folder has.
  for (const FolderEntry& folder : going) {
    std::vector<BookmarkId> filed;
    if (!bookmarksFiledIn(folder.stored, filed)) return failed();
    for (const BookmarkId bookmark : filed) {
      if (contents == DeletedFolderContents::kDeleteThem) {
        if (deleteBookmarkRecord(bookmark) != 0) return failed();
        continue;
      }
      store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(bookmark));
      if (lastError() != 0) return failed();
      int error = 0;
      WholeItem item = currentBookmarkItem(bookmark, error);
      if (error != 0) return failed();
      // A blank folder name is what files a bookmark under Unfiled. The item keeps its place and
      // dates, and only its parent changes.
      data::velFolder() = std::string_view();
      store::Put(data::bookmarkTable);
      item.parent = kNoFolder;
      if (lastError() != 0 || writeWholeItem(item) != 0) return failed();
    }
  }
  if (contents == DeletedFolderContents::kKeepUnfiled) {
    // The folders inside move up into the deleted one's place.
    for (const FolderEntry& inner : entries) {
      // Only the direct children need a new parent. Folders deeper down hang on those and move
      // along with them.
      if (inner.parent != id) continue;
      if (!storedFolderName(inner.id)) return failed();
      int error = 0;
      WholeItem item = currentFolderItem(inner.id, inner.name, error);
      item.parent = deleted.parent;
      if (error != 0 || writeWholeItem(item) != 0) return failed();
    }
  }
  for (const FolderEntry& folder : going) {
    store::GetByPointer(data::folderTable, static_cast<std::int32_t>(folder.id));
    if (lastError() == 0) store::Delete(data::folderTable);
    if (lastError() != 0 || deleteWholeItem(kWholeFolderKind, folder.id) != 0) return failed();
  }
  return transaction.commit(tables_->folder);
}

Result BookmarkRepository::deleteBookmark(BookmarkId id) {
  WriteTransaction transaction;
  if (Result begun = beginWrite(*tables_, transaction); !begun.ok()) return begun;
  // Read first so that a bookmark deleted by someone else is reported as gone, and not as a
  // failure of the deletion.
  store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(id));
  if (lastError() != 0) return gone("bookmark", tables_->folder);
  if (deleteBookmarkRecord(id) != 0)
    return storeFailure(QStringLiteral("Cannot delete the bookmark"), tables_->files[1]);
  return transaction.commit(tables_->folder);
}

Outcome<ImportTally> BookmarkRepository::importBatch(const ImportBatch& batch,
                                                     const Progress& progress) {
  // The whole batch is one transaction: a failure at any bookmark undoes the folders and bookmarks
  // added before it. Readers of the tables therefore see either none of the import or all of it.
  Outcome<ImportTally> outcome;
  WriteTransaction transaction;
  if (outcome.result = beginWrite(*tables_, transaction); !outcome.ok()) return outcome;
  std::vector<FolderEntry> entries;
  if (outcome.result = readFolderEntries(*tables_, entries); !outcome.ok()) return outcome;
  const auto failed = [&](const char* doing, int file) {
    outcome.result =
        storeFailure(QLatin1String(doing), tables_->files[static_cast<std::size_t>(file)]);
    return outcome;
  };

  // The addresses already in each folder, by its stored name.
  std::unordered_map<std::string, std::unordered_set<std::string>> kept;
  store::SetFile(data::bookmarkTable);
  for (;;) {
    store::Next(data::bookmarkTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) return failed("Cannot read the bookmarks", 1);
    // Maps the folded folder name to the addresses in it. The same address may be kept in two
    // folders, so it counts as a duplicate only within one.
    kept[folded(data::velFolder().text())].insert(
        app::comparableStoredAddress(data::velAddress().text()));
  }
  runtime::errorState().clear();

  // The batch's places follow every place handed out before.
  int lastPlace = 0;
  for (const ImportFolder& folder : batch.folders) lastPlace = std::max(lastPlace, folder.place);
  for (const ImportBookmark& bookmark : batch.bookmarks)
    lastPlace = std::max(lastPlace, bookmark.place);
  int error = 0;
  // Takes one unbroken run of places. If the highest place in the batch is 11, 12 are taken, and
  // an entry with place 3 gets base + 3. The batch thus keeps its own order and comes after what
  // was there.
  const std::optional<std::uint32_t> base =
      takePlaces(static_cast<std::uint32_t>(lastPlace) + 1, error);
  if (!base) return failed("Cannot place the bookmarks", 2);

  ImportTally tally;
  std::vector<FolderId> ids(batch.folders.size(), kNoFolder);
  // Turns an index into batch.folders into a real folder id. Parents must come before their
  // children in the batch: an index that is negative, out of range or not yet handled gives
  // kNoFolder, and thus the top level.
  const auto folderOf = [&](int index) {
    return index >= 0 && static_cast<std::size_t>(index) < ids.size()
               ? ids[static_cast<std::size_t>(index)]
               : kNoFolder;
  };
  for (std::size_t i = 0; i < batch.folders.size(); ++i) {
    const ImportFolder& folder = batch.folders[i];
    const FolderId parent = folderOf(folder.parent);
    // An import does not stop at a name that checkFolderName would refuse. A blank one becomes
    // "(no name)", and the reserved one is replaced by the caption kept for that purpose.
    QString name = folder.name.trimmed().isEmpty() ? QStringLiteral("(no name)") : folder.name;
    if (isUnfiledName(name)) name = QLatin1String(kUnfiledFolderCaption);
    // A folder of that name under the same parent is used as it is, with its own place, root and
    // dates, so importing twice does not double the folders. This also joins two folders of the
    // same name within the batch.
    if (const FolderEntry* there = childNamed(entries, parent, name)) {
      ids[i] = there->id;
      if (!tally.foldersMerged.contains(there->name)) tally.foldersMerged << there->name;
      continue;
    }
    Outcome<FolderId> made = createFolder(
        entries, parent, name, folder.root, *base + static_cast<std::uint32_t>(folder.place),
        storedDate(folder.added), storedDate(folder.changed), tables_->files[0]);
    if (!made.ok()) {
      outcome.result = made.result;
      return outcome;
    }
    ids[i] = *made.value;
    ++tally.foldersAdded;
    // createFolder has just appended the new folder, so back() is that one. A name counts here
    // whenever the stored form does not read back as the name given, a number added to make it
    // unique included.
    if (platform::decodeFieldText(entries.back().stored) != name) ++tally.folderNamesCut;
  }
  std::unordered_map<FolderId, std::string> storedNames;
  // Made after the folders are in, so new ones are included. kNoFolder has no entry, and looking
  // it up gives an empty string, which is the blank name of a bookmark without a folder.
  for (const FolderEntry& entry : entries) storedNames[entry.id] = entry.stored;

  const double stamp = now();
  for (std::size_t i = 0; i < batch.bookmarks.size(); ++i) {
    // Reports at 0, 256, 512 and so on, and once more with the full count after the loop, so the
    // last report is complete whatever the batch's size.
    if (progress && i % 256 == 0) progress(i, batch.bookmarks.size());
    const ImportBookmark& read = batch.bookmarks[i];
    if (read.address.trimmed().isEmpty()) continue;
    const FolderId folder = folderOf(read.folder);
    const std::string& storedFolder = storedNames[folder];
    Bookmark bookmark;
    bookmark.title = read.title;
    bookmark.address = read.address.trimmed();
    bookmark.notes = read.notes;
    bookmark.tags = read.tags;
    bookmark.keyword = read.keyword;
    // Encodes into the buffer before the test for duplicates, since that test compares the address
    // as it will be stored. A bookmark skipped below leaves only the buffer changed, which the
    // next round fills anew.
    const EncodedBookmark encoded = encodeBookmark(bookmark, storedFolder);
    if (encoded.addressTooLong) {
      ++tally.addressTooLong;
      tally.tooLong << (read.title.trimmed().isEmpty() ? read.address : read.title);
      continue;
    }
    // insert answers false when the address is already in this folder's set. As each accepted
    // address is added to the set, a repeat later in the same batch is found as well.
    if (!kept[folded(storedFolder)]
             .insert(app::comparableStoredAddress(data::velAddress().text()))
             .second) {
      ++tally.alreadyThere;
      continue;
    }
    store::Add(data::bookmarkTable);
    if (lastError() != 0) return failed("Cannot add a bookmark", 1);
    bookmark.id = static_cast<BookmarkId>(store::Pointer(data::bookmarkTable));
    WholeItem item =
        bookmarkItem(bookmark, encoded, folder, *base + static_cast<std::uint32_t>(read.place));
    // Entries without a date of adding share one time for the whole batch, and a missing date of
    // change takes the date of adding.
    item.added = read.added.isValid() ? storedDate(read.added) : stamp;
    item.changed = read.changed.isValid() ? storedDate(read.changed) : item.added;
    if (writeWholeItem(item) != 0) return failed("Cannot keep a bookmark's whole texts", 2);
    ++tally.bookmarksAdded;
    if (encoded.titleCut) ++tally.titlesCut;
    if (encoded.notesCut) ++tally.notesCut;
  }
  if (progress) progress(batch.bookmarks.size(), batch.bookmarks.size());
  // The tally is handed out only after the commit succeeded, so a failed import does not report
  // bookmarks that were not saved.
  if (outcome.result = transaction.commit(tables_->folder); outcome.ok()) outcome.value = tally;
  return outcome;
}

}  // namespace vellico::repository
