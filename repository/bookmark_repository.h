// The one way into the bookmarks: every window, the command line and the
// import and export read and write folders and bookmarks through this class,
// never through the tables' record buffers, operation codes or error state.
//
// Behind it are three data files in one folder: the two specified tables
// FOLDER.VDB and VELLIC.VDB, which keep holding the texts cut to their fields
// so that they alone stay a correct data set, and WHOLE.VDB beside them with
// the whole texts, the folders' nesting, the shared order and the browsers'
// fields (repository/whole_table.h). Every write is one transaction over
// every table it touches, waiting at most 2 seconds for their locks: all of
// it is written or none of it.
//
// Use: open() once for a data folder, load() a snapshot, then call the
// operations with ids from that snapshot; changedSince(snapshot.stamp) tells
// cheaply whether another process (or this one) wrote since, and
// changesSince(snapshot.stamp) what it wrote.
//
// The store is one per process and works on the current directory: open()
// makes the data folder current. One repository at a time per process.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "repository/bookmark_values.h"
#include "repository/snapshot_changes.h"

namespace vellico::repository {

enum class OpenMode {
  // The windows, `add` and `import`: read and write, deny none; missing data
  // files (and a missing folder) are created.
  kReadWriteCreate,
  // `list`, `search` and `export`: nothing is ever created or written, and
  // data the user may not write (0444) still opens.
  kReadOnly,
};

// Called now and then with how many of `total` items are done.
using Progress = std::function<void(std::size_t done, std::size_t total)>;

// A bookmark already kept at an address, and its folder's whole path.
struct KeptAddress {
  Bookmark bookmark;
  QStringList path;
};

// A bookmark as a load hands it over with its texts in the form of the
// specified fields (repository/field_text.h): 1252 bytes and references,
// as encodeFieldText gives them for the whole texts. The views hold only
// during the call they are handed to.
struct BookmarkFields {
  BookmarkId id = kNoBookmark;
  FolderId folder = kNoFolder;
  int place = 0;
  std::string_view title;    // the whole title
  std::string_view address;  // as stored (encodeAddress's form)
  std::string_view notes;    // the whole notes, lines separated by "\n"
  QStringList tags;
  QString keyword;
  QDateTime added;
  QDateTime changed;
  bool onlyStoredFields = false;  // as Bookmark's

  // The values, as load() gives them.
  Bookmark values() const;
};

class BookmarkRepository {
 public:
  // Opens the data files in `folder` (empty: the current directory).
  static Outcome<std::unique_ptr<BookmarkRepository>> open(const QString& folder, OpenMode mode);
  ~BookmarkRepository();
  BookmarkRepository(const BookmarkRepository&) = delete;
  BookmarkRepository& operator=(const BookmarkRepository&) = delete;

  // Everything, read under the tables' locks so that no other writer lands
  // halfway through.
  Outcome<Snapshot> load();
  // The same, but the bookmarks are handed over one at a time instead of
  // kept in the snapshot (its `bookmarks` stay empty): a reader that keeps
  // its own form of them, or none, never holds both. Once everything is read
  // and the locks are let go, `foldersRead` gets the snapshot with its
  // folders and stamp and the number of bookmarks to come; then `take` gets
  // each bookmark in the snapshot's order, and may move from it. When it
  // fails, nothing was handed over.
  Outcome<Snapshot> load(const std::function<void(const Snapshot&, std::size_t)>& foldersRead,
                         const std::function<void(Bookmark&)>& take);
  // The same again, each bookmark handed over as its texts in the field
  // rule's form (BookmarkFields): for a reader that keeps or matches that
  // form, without turning every text into a QString and back.
  Outcome<Snapshot> loadFields(const std::function<void(const Snapshot&, std::size_t)>& foldersRead,
                               const std::function<void(const BookmarkFields&)>& take);
  // The first bookmark, in the snapshot's order, whose address is the same
  // page as `address` (app/find/address_match.h), with its folder's path;
  // nothing when there is none. Reads only the addresses unless one is.
  Outcome<std::optional<KeptAddress>> keptAt(const QString& address);
  // True when a data file was committed since `stamp` (one header read per
  // file); true as well when that cannot be told.
  bool changedSince(const ChangeStamp& stamp) const;
  // What changed since `stamp`, from the change log that every write here
  // keeps: the folders and bookmarks touched since, read again by record
  // number, or `everything` when that cannot be told (another program
  // wrote, the log no longer reaches back, too much changed). Costs one
  // header read per file when nothing did. See repository/snapshot_changes.h.
  Outcome<SnapshotChanges> changesSince(const ChangeStamp& stamp);

  // A new folder under `folder.parent`, placed last; its id is returned.
  // The cut name in FOLDER is made unique ("Docs", "Docs 2"); a whole name
  // already under the same parent (letter case aside) is kDuplicate.
  Outcome<FolderId> addFolder(const Folder& folder);
  // The folder at `path` (whole names, outermost first), making the missing
  // ones; an empty path is kNoFolder (Unfiled).
  Outcome<FolderId> folderAtPath(const QStringList& path);
  // A new bookmark, placed last in its folder.
  Outcome<BookmarkId> addBookmark(const Bookmark& bookmark);
  // The same in the folder at `folderPath` (as folderAtPath), the missing
  // folders made in the same transaction; an empty path is Unfiled.
  Outcome<BookmarkId> addBookmark(const Bookmark& bookmark, const QStringList& folderPath);
  // Writes title, address, notes, folder, tags and keyword of `bookmark.id`.
  Result updateBookmark(const Bookmark& bookmark);
  // Moves to `folder` (kNoFolder: Unfiled), placed last.
  Result moveBookmark(BookmarkId id, FolderId folder);
  // Moves under `parent` (kNoFolder: top level), placed last; a folder is
  // never moved into itself or below itself.
  Result moveFolder(FolderId id, FolderId parent);
  Result renameFolder(FolderId id, const QString& name);
  Result deleteFolder(FolderId id, DeletedFolderContents contents);
  Result deleteBookmark(BookmarkId id);
  // Writes the batch: folders merge with a folder of the same name under the
  // same parent (letter case aside), a bookmark whose address is already in
  // its folder is skipped.
  Outcome<ImportTally> importBatch(const ImportBatch& batch, const Progress& progress = {});

  // The open tables; only the implementation knows more of them.
  class Tables;

 private:
  explicit BookmarkRepository(std::unique_ptr<Tables> tables);
  // REQUIRES: a write transaction.
  Outcome<BookmarkId> addInTransaction(const Bookmark& bookmark);
  std::unique_ptr<Tables> tables_;
};

}  // namespace vellico::repository
