// The values that the repository hands out and takes in: folders and
// bookmarks with their whole texts, the snapshot of everything, the batch an
// import writes, and the one result type that every operation returns.
//
// Contract, for everyone who codes against these values:
// - Texts are whole and as the user sees them (UTF-8 in, decoded out): no
//   value here is cut to a field's width or holds "&#x...;" references. The
//   repository alone turns them into the tables' fixed-width fields.
// - A folder is known by its FolderId, a bookmark by its BookmarkId. Both are
//   record numbers of the specified tables (FOLDER, VELLIC): issued once,
//   never reused, kept through every change the program makes. 0 is "none":
//   a bookmark with folder 0 is Unfiled (no folder), a folder with parent 0 is
//   at the top level. Ids are only meaningful for the data folder whose
//   snapshot gave them.
// - "Unfiled" is not a folder: it is the bookmarks with folder 0. A folder
//   that an older copy named "Unfiled" is an ordinary folder and is shown as
//   "Unfiled (folder)" (Folder::shownName).
// - Folders and bookmarks under one parent share one order: `place` counts
//   from 0 across both kinds, as a browser's file interleaves them.
// - Dates are UTC; an invalid QDateTime means "not known" (data made by an
//   older copy, or a browser file without dates).
// - Every operation says how it went with a Result: ok(), or a kind, a
//   message for the user and the file or folder concerned. Nothing is thrown.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vellico::repository {

// FOLDER record number; 0: none (the top level, or Unfiled for a bookmark).
using FolderId = std::uint32_t;
// VELLIC record number; 0: none (a bookmark not yet added).
using BookmarkId = std::uint32_t;

inline constexpr FolderId kNoFolder = 0;
inline constexpr BookmarkId kNoBookmark = 0;

// What a top-level folder stands for in a browser's own tree, so that an
// export can give it back to the browser as that root.
enum class RootKind : std::uint8_t {
  kNone = 0,  // an ordinary folder
  kToolbar = 1,
  kMenu = 2,
  kOther = 3,
  kMobile = 4,
};

// The caption of the bookmarks without a folder.
inline constexpr char kUnfiledCaption[] = "Unfiled";
// How a folder that is itself named "Unfiled" is shown, so it is never taken
// for the bookmarks without a folder.
inline constexpr char kUnfiledFolderCaption[] = "Unfiled (folder)";

struct Folder {
  FolderId id = kNoFolder;
  FolderId parent = kNoFolder;  // kNoFolder: top level
  QString name;                 // whole name, as stored
  RootKind root = RootKind::kNone;
  int place = 0;  // among the parent's folders and bookmarks
  QDateTime added;
  QDateTime changed;

  // The name as windows and listings show it.
  QString shownName() const {
    return name.compare(QLatin1String(kUnfiledCaption), Qt::CaseInsensitive) == 0
               ? QString::fromLatin1(kUnfiledFolderCaption)
               : name;
  }
};

struct Bookmark {
  BookmarkId id = kNoBookmark;
  QString title;                // whole title
  QString address;              // as stored (the ASCII form of an address is kept as such)
  QString notes;                // whole notes, lines separated by "\n"
  FolderId folder = kNoFolder;  // kNoFolder: Unfiled
  QStringList tags;
  QString keyword;
  QDateTime added;
  QDateTime changed;
  int place = 0;  // among the folder's folders and bookmarks
  // True when the whole texts kept beside the record no longer match it
  // (another program changed the record): the values are then the record's
  // own fields, cut as stored.
  bool onlyStoredFields = false;
};

// How many times each data file was committed, read from the files'
// headers. Equal stamps: nothing changed in between.
struct ChangeStamp {
  std::vector<std::uint64_t> counts;  // one per data file, in a fixed order
  bool operator==(const ChangeStamp&) const = default;
};

// Everything in the data folder at one moment, read under one set of locks.
// Folders come parents first, siblings in their place order; bookmarks by
// folder (in the order of `folders`) and place, the Unfiled ones last.
struct Snapshot {
  std::vector<Folder> folders;
  std::vector<Bookmark> bookmarks;
  ChangeStamp stamp;

  const Folder* folder(FolderId id) const {
    for (const Folder& f : folders)
      if (f.id == id) return &f;
    return nullptr;
  }
  // The whole names from the outermost folder down to `id`; empty for
  // kNoFolder or an unknown id.
  QStringList path(FolderId id) const {
    QStringList names;
    for (const Folder* f = folder(id); f != nullptr && names.size() <= kDeepest;
         f = folder(f->parent))
      names.prepend(f->name);
    return names;
  }

  static constexpr int kDeepest = 4096;  // bound on a path, against a loop in bad data
};

// A tree of folders and bookmarks as a browser's file holds it, for one
// import. Entries refer to their folder by index into `folders`; -1 is the
// top level (a bookmark there goes to Unfiled). A folder comes before
// everything inside it. Use addFolder/addBookmark, which give each entry its
// place among its siblings in the order added.
struct ImportFolder {
  int parent = -1;
  QString name;
  RootKind root = RootKind::kNone;
  QDateTime added;
  QDateTime changed;
  int place = 0;
};

struct ImportBookmark {
  int folder = -1;
  QString title;
  QString address;
  QString notes;
  QStringList tags;
  QString keyword;
  QDateTime added;
  QDateTime changed;
  int place = 0;
};

struct ImportBatch {
  std::vector<ImportFolder> folders;
  std::vector<ImportBookmark> bookmarks;

  // Returns the new folder's index.
  int addFolder(ImportFolder folder) {
    folder.place = nextPlace(folder.parent);
    folders.push_back(std::move(folder));
    childCounts_.push_back(0);
    return static_cast<int>(folders.size()) - 1;
  }
  void addBookmark(ImportBookmark bookmark) {
    bookmark.place = nextPlace(bookmark.folder);
    bookmarks.push_back(std::move(bookmark));
  }

 private:
  int nextPlace(int parent) {
    if (parent < 0 || parent >= static_cast<int>(childCounts_.size())) return topCount_++;
    return childCounts_[static_cast<std::size_t>(parent)]++;
  }
  std::vector<int> childCounts_;
  int topCount_ = 0;
};

// What an import did.
struct ImportTally {
  int bookmarksAdded = 0;
  int foldersAdded = 0;  // the others merged with a folder already there
  // The folders of the batch that joined one of the same name under the
  // same parent (letter case aside), one already there or one the batch
  // made before; each named once.
  QStringList foldersMerged;
  int alreadyThere = 0;    // skipped: the same address already in that folder
  int addressTooLong = 0;  // skipped: longer than the address field once stored
  QStringList tooLong;     // their titles, or addresses when untitled
  // Texts of what was written that did not fit the fixed-width fields of FOLDER and VELLIC
  // and were cut there (the whole ones are kept beside them).
  int titlesCut = 0;
  int notesCut = 0;
  int folderNamesCut = 0;
};

enum class FailureKind {
  kNone,
  kMissing,    // the data folder or a data file is not there (and may not be made)
  kBusy,       // another process holds the locks past the wait
  kReadOnly,   // the data is opened read-only, or the files cannot be written
  kBadInput,   // the values given cannot be stored (empty address, too long, ...)
  kDuplicate,  // a folder of that name is already under that parent
  kGone,       // the folder or bookmark is no longer there
  kDamaged,    // a data file is damaged or not a data file of this program
  kStore,      // any other failure of the table store (I/O, full disk, ...)
};

// How an operation went. When it failed, nothing it would have written was
// written.
struct Result {
  FailureKind kind = FailureKind::kNone;
  QString message;  // one sentence for the user; empty when ok
  QString where;    // the data file or folder concerned, when there is one

  bool ok() const { return kind == FailureKind::kNone; }
  static Result failure(FailureKind kind, QString message, QString where = {}) {
    return Result{kind, std::move(message), std::move(where)};
  }
};

// A result with a value, set when the result is ok.
template <typename T>
struct Outcome {
  Result result;
  std::optional<T> value;
  bool ok() const { return result.ok(); }
};

// What becomes of the bookmarks of a folder that is deleted (the Yes/No of
// the folder form's question; Cancel means not calling delete at all).
enum class DeletedFolderContents {
  kDeleteThem,   // Yes: the bookmarks and folders inside go too
  kKeepUnfiled,  // No: the bookmarks become Unfiled, inner folders move to the top
};

}  // namespace vellico::repository
