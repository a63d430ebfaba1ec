// What changed since a snapshot, from the change log that every write of
// the repository keeps: each operation seen as exactly what it changed,
// another copy's write seen as well, and "everything" whenever the log
// cannot tell (a write that does not know it, a log that no longer reaches
// back, a commit too large to list).
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "repository/change_log.h"
#include "repository/whole_items.h"
#include "tests/repository/repository_fixture.h"

namespace vellico::repository::testing {
namespace {

using Lines = std::vector<std::string>;

// Milliseconds are kept so that two dates within one second still differ, and an invalid date gets
// a visible mark instead of the empty text toString() would give.
std::string dateText(const QDateTime& date) {
  return date.isValid() ? date.toString(Qt::ISODateWithMs).toStdString() : "-";
}

// Parent and place are not in the line because treeOf() carries them itself, as the map key and as
// the position in the list.
std::string folderLine(const Folder& folder) {
  return "folder " + std::to_string(folder.id) + " " + folder.name.toStdString() + " root " +
         std::to_string(static_cast<int>(folder.root)) + " " + dateText(folder.added) + " " +
         dateText(folder.changed);
}

// The mark at the end makes a bookmark with onlyStoredFields set differ from one with the same
// texts and the flag clear, so comparing two trees also compares the flag.
std::string bookmarkLine(const Bookmark& bookmark) {
  return "bookmark " + std::to_string(bookmark.id) + " " + bookmark.title.toStdString() + " <" +
         bookmark.address.toStdString() + "> " + bookmark.notes.toStdString() + " [" +
         bookmark.tags.join(',').toStdString() + "] " + bookmark.keyword.toStdString() + " " +
         dateText(bookmark.added) + " " + dateText(bookmark.changed) +
         (bookmark.onlyStoredFields ? " stored only" : "");
}

// Every item with all its values, grouped by parent in place order.
using Tree = std::map<FolderId, std::vector<std::string>>;

Tree treeOf(const Snapshot& snapshot) {
  // Folders and bookmarks of one parent go into one list because they share a single run of
  // places.
  std::map<FolderId, std::vector<std::pair<int, std::string>>> placed;
  for (const Folder& folder : snapshot.folders)
    placed[folder.parent].emplace_back(folder.place, folderLine(folder));
  for (const Bookmark& bookmark : snapshot.bookmarks)
    placed[bookmark.folder].emplace_back(bookmark.place, bookmarkLine(bookmark));
  Tree tree;
  for (auto& [parent, children] : placed) {
    std::sort(children.begin(), children.end());
    for (std::size_t i = 0; i < children.size(); ++i) {
      // Places must run from 0 without a gap or a repeat: with 0, 1, 1 the third child fails, as 2
      // is expected there. The failure is recorded and the tree is still built, so the comparison
      // that follows can show more.
      EXPECT_EQ(children[i].first, static_cast<int>(i)) << children[i].second;
      tree[parent].push_back(children[i].second);
    }
  }
  return tree;
}

// `before` brought up to date by `changes` as a holder of it does: the
// deleted and listed ones out, then each listed one in at its place, in the
// order listed; one that kept its place takes its new values where it is.
Snapshot appliedTo(const Snapshot& before, const SnapshotChanges& changes) {
  // Children refer to the vectors by index because push_back may move the elements, which would
  // leave pointers dangling.
  struct Child {
    bool isFolder;
    std::size_t index;  // into the folders or bookmarks below
  };
  std::vector<Folder> folders;
  std::vector<Bookmark> bookmarks;
  std::set<FolderId> goneFolders(changes.deletedFolders.begin(), changes.deletedFolders.end());
  std::set<BookmarkId> goneBookmarks(changes.deletedBookmarks.begin(),
                                     changes.deletedBookmarks.end());
  // These pointers lead into `changes`, which has to stay as it is until the kept items are copied
  // below.
  std::map<FolderId, const Folder*> keptFolders;
  std::map<BookmarkId, const Bookmark*> keptBookmarks;
  for (const Folder& folder : changes.folders) {
    if (folder.place == SnapshotChanges::kKeptPlace) {
      keptFolders[folder.id] = &folder;
    } else {
      // A listed folder with a real place is treated as gone from its old spot and put in again
      // further down, so a move and an addition take the same way.
      goneFolders.insert(folder.id);
    }
  }
  for (const Bookmark& bookmark : changes.bookmarks) {
    if (bookmark.place == SnapshotChanges::kKeptPlace) {
      keptBookmarks[bookmark.id] = &bookmark;
    } else {
      goneBookmarks.insert(bookmark.id);
    }
  }
  std::map<FolderId, std::vector<std::pair<int, Child>>> placed;
  for (const Folder& folder : before.folders) {
    if (goneFolders.contains(folder.id)) continue;
    // The old place is the one to sort by, since the new values of a kept folder carry kKeptPlace
    // instead of a position. The size is read before the push_back below, so it is the index of
    // the folder about to be added.
    placed[folder.parent].push_back({folder.place, {true, folders.size()}});
    const auto kept = keptFolders.find(folder.id);
    folders.push_back(kept == keptFolders.end() ? folder : *kept->second);
    // A kept place makes sense only under the same parent: the folder has just been lined up among
    // the children of the old one, and its position would mean nothing among those of another.
    EXPECT_EQ(folders.back().parent, folder.parent);
  }
  for (const Bookmark& bookmark : before.bookmarks) {
    if (goneBookmarks.contains(bookmark.id)) continue;
    placed[bookmark.folder].push_back({bookmark.place, {false, bookmarks.size()}});
    const auto kept = keptBookmarks.find(bookmark.id);
    bookmarks.push_back(kept == keptBookmarks.end() ? bookmark : *kept->second);
    EXPECT_EQ(bookmarks.back().folder, bookmark.folder);
  }
  std::map<FolderId, std::vector<Child>> children;
  for (auto& [parent, list] : placed) {
    // Child has no order of its own, so places alone are compared. Just the resulting order is
    // carried on, which closes the gaps that removed items left.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& child : list) children[parent].push_back(child.second);
  }
  const auto put = [&](FolderId parent, int place, Child child) {
    std::vector<Child>& list = children[parent];
    // A place past the end means the end, which also keeps the iterator within the list. With a,
    // b, c there, x put at 1 gives a, x, b, c, and y put next at 3 gives a, x, b, y, c: a place
    // counts those put in before it.
    list.insert(list.begin() + std::min<std::size_t>(static_cast<std::size_t>(place), list.size()),
                child);
  };
  for (const Folder& folder : changes.folders) {
    if (folder.place == SnapshotChanges::kKeptPlace) continue;
    // put() has to come before push_back() for the size to be the index of the new element. The
    // parent may itself be new, in which case its list of children starts out empty.
    put(folder.parent, folder.place, {true, folders.size()});
    folders.push_back(folder);
  }
  for (const Bookmark& bookmark : changes.bookmarks) {
    if (bookmark.place == SnapshotChanges::kKeptPlace) continue;
    put(bookmark.folder, bookmark.place, {false, bookmarks.size()});
    bookmarks.push_back(bookmark);
  }
  // Positions become the new places. This replaces kKeptPlace and leaves no gaps, so the result
  // can serve as the `before` of a later call; a wrong place in the changes therefore shows in the
  // order of the children, not in their numbers.
  for (const auto& [parent, list] : children) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].isFolder) {
        folders[list[i].index].place = static_cast<int>(i);
      } else {
        bookmarks[list[i].index].place = static_cast<int>(i);
      }
    }
  }
  Snapshot after;
  after.folders = std::move(folders);
  after.bookmarks = std::move(bookmarks);
  // Taking over the stamp is what lets the next changesSince() begin where these changes end.
  after.stamp = changes.stamp;
  return after;
}

Tree applied(const Snapshot& before, const SnapshotChanges& changes) {
  return treeOf(appliedTo(before, changes));
}

class ChangesSinceTest : public RepositoryTest {
 protected:
  SnapshotChanges changesSince(const ChangeStamp& stamp) {
    // On failure the value is not touched: the test is marked as failed and goes on with default
    // changes.
    Outcome<SnapshotChanges> changes = repository_->changesSince(stamp);
    EXPECT_TRUE(changes.ok()) << changes.result.message.toStdString();
    return changes.ok() ? *changes.value : SnapshotChanges{};
  }

  // The changes since `before`, checked to bring it to what load() gives
  // now, stamp included.
  SnapshotChanges expectCatchesUp(const Snapshot& before) {
    // The changes are read before the snapshot, so the two stamps agree only if nobody writes in
    // between. Call this when other copies have ended, not while they run.
    const SnapshotChanges changes = changesSince(before.stamp);
    const Snapshot now = snapshot();
    EXPECT_FALSE(changes.everything);
    EXPECT_EQ(changes.stamp, now.stamp);
    EXPECT_EQ(applied(before, changes), treeOf(now));
    return changes;
  }

  void expectEverything(const ChangeStamp& stamp) {
    const SnapshotChanges changes = changesSince(stamp);
    EXPECT_TRUE(changes.everything);
    // With `everything` set the lists must be empty, so that a holder cannot take part of an
    // answer for the whole.
    EXPECT_TRUE(changes.folders.empty() && changes.bookmarks.empty() &&
                changes.deletedFolders.empty() && changes.deletedBookmarks.empty());
  }

  // Gives three folders and five bookmarks, on which the numbers in the tests rest: Travel holds
  // Europe, Trains and Ferries, Europe holds Paris, Work holds Report, and Loose is unfiled.
  void fill() {
    add(folderAt({"Travel", "Europe"}), "Paris", "https://paris.example/");
    add(folderAt({"Travel"}), "Trains", "https://trains.example/");
    add(folderAt({"Work"}), "Report", "https://work.example/report");
    add(kNoFolder, "Loose", "https://loose.example/");
    add(folderAt({"Travel"}), "Ferries", "https://ferries.example/");
  }
};

// Takes the first folder of that name at any depth, so names have to be unique in the snapshot.
// When none is found the test is marked as failed but goes on with kNoFolder, which the operations
// read as the top level.
FolderId folderNamed(const Snapshot& snapshot, const char* name) {
  for (const Folder& folder : snapshot.folders)
    if (folder.name == QLatin1String(name)) return folder.id;
  ADD_FAILURE() << "no folder " << name;
  return kNoFolder;
}
// Returns a reference into the snapshot, which must therefore outlive its use. The snapshot also
// needs at least one bookmark, since the fallback after a failed search is the first one.
const Bookmark& bookmarkTitled(const Snapshot& snapshot, const char* title) {
  for (const Bookmark& bookmark : snapshot.bookmarks)
    if (bookmark.title == QLatin1String(title)) return bookmark;
  ADD_FAILURE() << "no bookmark " << title;
  return snapshot.bookmarks.front();
}

struct ChangeCase {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters and
  // digits.
  const char* name;
  // Receives the snapshot taken before the operation, in which the cases look up the ids of the
  // items they work on.
  std::function<Result(BookmarkRepository&, const Snapshot&)> operation;
  // How many folders and bookmarks come changed and deleted.
  std::size_t folders, deletedFolders, bookmarks, deletedBookmarks;
  // The log cannot place them: bookmarks go into Unfiled, among the ones
  // there already, keeping the places they had (Unfiled's places are not
  // read but with everything).
  bool everything = false;
};

class ChangeCaseTest : public ChangesSinceTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeCaseTest, SeesTheOperationAsExactlyWhatItChanged) {
  fill();
  const Snapshot before = snapshot();
  const Result result = GetParam().operation(*repository_, before);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  // Where everything is expected, the four numbers of the case are not looked at.
  if (GetParam().everything) {
    expectEverything(before.stamp);
    return;
  }
  const SnapshotChanges changes = expectCatchesUp(before);
  // Catching up shows that the changes are enough; the numbers show that nothing is listed beyond
  // need, which a tree comparison alone would let pass.
  EXPECT_EQ(changes.folders.size(), GetParam().folders);
  EXPECT_EQ(changes.deletedFolders.size(), GetParam().deletedFolders);
  EXPECT_EQ(changes.bookmarks.size(), GetParam().bookmarks);
  EXPECT_EQ(changes.deletedBookmarks.size(), GetParam().deletedBookmarks);
  // Caught up, nothing more is new.
  EXPECT_TRUE(changesSince(changes.stamp).none());
}

const ChangeCase kChangeCases[] = {
    {"AddFolder",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       Folder folder;
       folder.parent = folderNamed(snapshot, "Europe");
       folder.name = "France";
       return repository.addFolder(folder).result;
     },
     1, 0, 0, 0},
    {"AddBookmarkMakingItsFolders",
     [](BookmarkRepository& repository, const Snapshot&) {
       // Travel and Europe are there already, so of the four folders on the path just France and
       // Paris are made and listed.
       Bookmark bookmark;
       bookmark.title = u8("Лувр");
       bookmark.address = "https://louvre.example/";
       bookmark.tags = QStringList{"museum"};
       return repository.addBookmark(bookmark, {"Travel", "Europe", "France", "Paris"}).result;
     },
     2, 0, 1, 0},
    {"AddBookmarkUnfiled",
     [](BookmarkRepository& repository, const Snapshot&) {
       Bookmark bookmark;
       bookmark.title = "Loose too";
       bookmark.address = "https://loose-too.example/";
       return repository.addBookmark(bookmark).result;
     },
     0, 0, 1, 0},
    {"UpdateWithAWholeTitle",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Starting from a copy of the loaded bookmark keeps the fields not set here, its folder and
       // address among them, as they were.
       Bookmark bookmark = bookmarkTitled(snapshot, "Trains");
       bookmark.title = u8("Trains across Europe — night trains, sleepers and timetables");
       bookmark.notes = "first line\nsecond line";
       bookmark.keyword = "tr";
       return repository.updateBookmark(bookmark);
     },
     0, 0, 1, 0},
    {"MoveBookmarkIntoAnotherFolder",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Trains leaves a gap before Ferries in Travel, yet Ferries is not listed: a holder closes
       // the gap itself when it takes Trains out, so one bookmark is the whole change.
       return repository.moveBookmark(bookmarkTitled(snapshot, "Trains").id,
                                      folderNamed(snapshot, "Work"));
     },
     0, 0, 1, 0},
    {"MoveBookmarkToUnfiled",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       return repository.moveBookmark(bookmarkTitled(snapshot, "Report").id, kNoFolder);
     },
     0, 0, 1, 0},
    {"MoveFolderIntoAnother",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Report stays in Work, whose id does not change, so the folder is listed without its
       // contents.
       return repository.moveFolder(folderNamed(snapshot, "Work"), folderNamed(snapshot, "Europe"));
     },
     1, 0, 0, 0},
    {"MoveFolderToTheTop",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       return repository.moveFolder(folderNamed(snapshot, "Europe"), kNoFolder);
     },
     1, 0, 0, 0},
    {"RenameFolder",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Bookmarks refer to their folder by id, so Paris inside Europe does not count as changed
       // by the new name.
       return repository.renameFolder(folderNamed(snapshot, "Europe"), u8("Европа и дальше"));
     },
     1, 0, 0, 0},
    // At the top level, beside Unfiled bookmarks the log does not place:
    // what kept its place is said to stay where it is.
    {"RenameTopLevelFolder",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       return repository.renameFolder(folderNamed(snapshot, "Travel"), "Journeys");
     },
     1, 0, 0, 0},
    {"UpdateUnfiledBookmark",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       Bookmark bookmark = bookmarkTitled(snapshot, "Loose");
       bookmark.title = u8("Loose — and now with a whole title past thirty-five bytes");
       return repository.updateBookmark(bookmark);
     },
     0, 0, 1, 0},
    {"UpdateUnfiledBookmarkThenMoveAFolderToTheTop",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Two commits in one answer: the bookmark comes from the first and keeps its place, the
       // folder comes from the second and lands at the top beside it.
       Bookmark bookmark = bookmarkTitled(snapshot, "Loose");
       bookmark.notes = "edited";
       const Result updated = repository.updateBookmark(bookmark);
       if (!updated.ok()) return updated;
       return repository.moveFolder(folderNamed(snapshot, "Europe"), kNoFolder);
     },
     1, 0, 1, 0},
    {"DeleteFolderWithEverythingInside",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Travel takes Europe with it, which makes two folders, and the bookmarks Trains, Ferries
       // and Paris, which makes three.
       return repository.deleteFolder(folderNamed(snapshot, "Travel"),
                                      DeletedFolderContents::kDeleteThem);
     },
     0, 2, 0, 3},
    {"DeleteFolderKeepingItsBookmarksUnfiled",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       return repository.deleteFolder(folderNamed(snapshot, "Travel"),
                                      DeletedFolderContents::kKeepUnfiled);
     },
     0, 0, 0, 0, true},
    {"DeleteFolderKeepingItsBookmarksWithNoneUnfiledYet",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Moving Loose away first empties Unfiled, so the places there can be told. The numbers are
       // then Travel deleted, Europe changed because its parent is gone, and three bookmarks
       // changed: Loose, Trains and Ferries. Paris stays in Europe and is not listed.
       const Result moved = repository.moveBookmark(bookmarkTitled(snapshot, "Loose").id,
                                                    folderNamed(snapshot, "Work"));
       if (!moved.ok()) return moved;
       return repository.deleteFolder(folderNamed(snapshot, "Travel"),
                                      DeletedFolderContents::kKeepUnfiled);
     },
     1, 1, 3, 0},
    {"DeleteBookmark",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       return repository.deleteBookmark(bookmarkTitled(snapshot, "Trains").id);
     },
     0, 0, 0, 1},
    {"ImportABatch",
     [](BookmarkRepository& repository, const Snapshot&) {
       ImportBatch batch;
       ImportFolder travel;
       travel.name = "travel";  // merges with "Travel"
       // addFolder() returns the folder's index within the batch, not an id, and later items name
       // their parent by it, so a parent has to be added before its children.
       const int merged = batch.addFolder(travel);
       ImportFolder asia;
       asia.parent = merged;
       asia.name = "Asia";
       const int inner = batch.addFolder(asia);
       for (int i = 0; i < 3; ++i) {
         ImportBookmark bookmark;
         // The first bookmark goes into the merged folder and the other two into Asia, so the case
         // expects one new folder and three bookmarks.
         bookmark.folder = i == 0 ? merged : inner;
         bookmark.title = QStringLiteral("Imported %1").arg(i);
         bookmark.address = QStringLiteral("https://imported.example/%1").arg(i);
         batch.addBookmark(bookmark);
       }
       return repository.importBatch(batch).result;
     },
     1, 0, 3, 0},
};

INSTANTIATE_TEST_SUITE_P(Operations, ChangeCaseTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChangesSinceTest, NothingChangedIsNoneAndSeveralCommitsComeTogether) {
  fill();
  const Snapshot before = snapshot();
  const SnapshotChanges none = changesSince(before.stamp);
  EXPECT_TRUE(none.none());
  EXPECT_EQ(none.stamp, before.stamp);

  // Buses is not in `before` and is deleted again below, so its id is the one trace it can leave
  // in the changes.
  const BookmarkId added = add(folderAt({"Travel"}), "Buses", "https://buses.example/");
  ASSERT_TRUE(
      repository_->moveFolder(folderNamed(before, "Work"), folderNamed(before, "Travel")).ok());
  ASSERT_TRUE(repository_->deleteBookmark(bookmarkTitled(before, "Loose").id).ok());
  // Added and then deleted in between: only the deletion is left to see.
  ASSERT_TRUE(repository_->deleteBookmark(added).ok());
  const SnapshotChanges changes = expectCatchesUp(before);
  EXPECT_EQ(changes.folders.size(), 1u);
  EXPECT_TRUE(changes.bookmarks.empty());
  // The list may name an id the holder does not have, as with Buses here; appliedTo() passes over
  // such ids because it just looks up the items it holds.
  EXPECT_EQ(changes.deletedBookmarks,
            (std::vector<BookmarkId>{bookmarkTitled(before, "Loose").id, added}));
}

// How a commit moves the change count in each file's header: by exactly one
// in each file it writes, not at all in the others, whatever the number of
// operations inside; a write of a record's own bytes writes nothing.
TEST_F(ChangesSinceTest, ACommitRaisesTheCountOfEachFileItWritesByOne) {
  fill();
  // The cases take ids from this one snapshot. They stay valid because no case before the one that
  // deletes Europe removes a folder or bookmark.
  const Snapshot loaded = snapshot();
  struct CountCase {
    const char* name;
    std::function<Result()> operation;
    std::vector<std::uint64_t> raised;  // FOLDER, VELLIC, WHOLE
  } cases[] = {
      {"a bookmark added",
       [&] {
         Bookmark bookmark;
         bookmark.address = "https://counted.example/";
         return repository_->addBookmark(bookmark).result;
       },
       {0, 1, 1}},
      {"three folders made in one",
       [&] {
         // Three folders come from one call and make one commit, so FOLDER rises by 1 and not by
         // 3.
         return repository_->folderAtPath({"A", "B", "C"}).result;
       },
       {1, 0, 1}},
      {"a folder moved",
       [&] { return repository_->moveFolder(folderNamed(loaded, "Work"), kNoFolder); },
       {0, 0, 1}},
      {"tags changed, the record left as it was",
       [&] {
         // Tags are kept in WHOLE alone, so a change to them leaves the bookmark's record, and
         // with it the count of VELLIC, as it was.
         Bookmark bookmark = bookmarkTitled(loaded, "Paris");
         bookmark.tags = QStringList{"city"};
         return repository_->updateBookmark(bookmark);
       },
       {0, 0, 1}},
      {"a folder and its bookmarks deleted",
       [&] {
         return repository_->deleteFolder(folderNamed(loaded, "Europe"),
                                          DeletedFolderContents::kDeleteThem);
       },
       {1, 1, 1}},
      {"a path that is all there already",
       [&] {
         // A and B were made by an earlier case, so there is nothing to write and no commit at
         // all. The cases therefore depend on their order.
         return repository_->folderAtPath({"A", "B"}).result;
       },
       {0, 0, 0}},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, so the differences below are those of one operation and not a
    // running total.
    const Snapshot before = snapshot();
    ASSERT_TRUE(c.operation().ok());
    const Snapshot after = snapshot();
    ASSERT_EQ(after.stamp.counts.size(), 3u);
    for (std::size_t file = 0; file < 3; ++file)
      EXPECT_EQ(after.stamp.counts[file] - before.stamp.counts[file], c.raised[file]) << file;
    // The log foretold them: the changes chain up to the counts read now.
    expectCatchesUp(before);
  }
}

// Runs the other program to its end on the same data folder and returns an empty text on success,
// or what went wrong, so a failed ASSERT_EQ against "" prints the reason. The limit of 60000 ms
// keeps a hanging copy from blocking the tests.
std::string otherCopyRun(const std::filesystem::path& folder, const QStringList& arguments) {
  QProcess copy;
  copy.start(QStringLiteral(OTHER_COPY_PATH),
             QStringList{QString::fromStdString(folder.string())} + arguments);
  if (!copy.waitForFinished(60000)) return "did not end";
  const QByteArray errors = copy.readAllStandardError();
  // The exit code means something only after a normal exit, so a crash has to be checked for as
  // well.
  if (copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0)
    return "failed: " + errors.toStdString();
  return {};
}

TEST_F(ChangesSinceTest, SeesWhatAnotherCopyAdded) {
  fill();
  const Snapshot before = snapshot();
  ASSERT_EQ(otherCopyRun(folder_, {u8("Добавлено другой копией"), "https://elsewhere.example/",
                                   "Travel/Europe"}),
            "");
  ASSERT_EQ(otherCopyRun(folder_, {"And one unfiled", "https://elsewhere.example/2"}), "");
  EXPECT_TRUE(repository_->changedSince(before.stamp));
  const SnapshotChanges changes = expectCatchesUp(before);
  ASSERT_EQ(changes.bookmarks.size(), 2u);
  EXPECT_TRUE(changes.folders.empty());
  // The unfiled bookmark was written second but comes first, so the list does not follow the order
  // of writing.
  EXPECT_EQ(changes.bookmarks[0].title, "And one unfiled");
  EXPECT_EQ(changes.bookmarks[1].title, u8("Добавлено другой копией"));
  EXPECT_EQ(changes.bookmarks[1].folder, folderNamed(before, "Europe"));

  // A copy that only reads (the command line) is told the same.
  open(OpenMode::kReadOnly);
  const SnapshotChanges read = changesSince(before.stamp);
  EXPECT_FALSE(read.everything);
  EXPECT_EQ(applied(before, read), treeOf(snapshot()));
}

// Two other copies add while this one catches up again and again, as
// focus gains would: every catch-up comes from the log, and the snapshot
// kept up to date that way is what a load gives at the end.
TEST_F(ChangesSinceTest, CatchesUpWhileOtherCopiesAdd) {
  fill();
  Snapshot kept = snapshot();
  constexpr int kEach = 12;
  // QProcess can be neither copied nor moved, so the vector holds pointers.
  std::vector<std::unique_ptr<QProcess>> copies;
  for (const char* path : {"Travel/Europe", ""}) {
    auto copy = std::make_unique<QProcess>();
    copy->start(
        QStringLiteral(OTHER_COPY_PATH),
        {QString::fromStdString(folder_.string()), QStringLiteral("From %1").arg(path),
         QStringLiteral("https://concurrent.example/%1").arg(path), path, QString::number(kEach)});
    ASSERT_TRUE(copy->waitForStarted(60000));
    copies.push_back(std::move(copy));
  }
  int caughtUp = 0;
  // The changes are applied to the result of the round before, not to a fresh load, so an error in
  // one round stays in `kept` and shows in the comparison at the end.
  const auto catchUp = [&] {
    const SnapshotChanges changes = changesSince(kept.stamp);
    ASSERT_FALSE(changes.everything);
    if (!changes.none()) ++caughtUp;
    kept = appliedTo(kept, changes);
  };
  QElapsedTimer waited;
  waited.start();
  for (const auto& copy : copies) {
    while (copy->state() != QProcess::NotRunning) {
      catchUp();
      // A failed ASSERT in the lambda returns from the lambda alone, so the test has to look for
      // it and stop by itself.
      if (::testing::Test::HasFatalFailure()) return;
      // Besides pausing for up to 5 ms, this lets QProcess notice that the copy has ended; no
      // event loop runs here, and without it state() would stay at running.
      copy->waitForFinished(5);
      ASSERT_LT(waited.elapsed(), 120000) << "the other copies did not end";
    }
    EXPECT_EQ(copy->exitCode(), 0) << copy->readAllStandardError().toStdString();
  }
  // Writes may have come after the last round in the loop, so one more catch-up is needed once
  // both copies have ended.
  catchUp();
  const Snapshot now = snapshot();
  // The five from fill() and twelve from either copy make 29.
  EXPECT_EQ(now.bookmarks.size(), 5u + 2 * kEach);
  EXPECT_EQ(kept.stamp, now.stamp);
  EXPECT_EQ(treeOf(kept), treeOf(now));
  // Without at least one round that brought changes, the equal trees above would say nothing about
  // catching up.
  EXPECT_GT(caughtUp, 0);
}

struct ForeignCase {
  const char* name;
  std::function<void(const Snapshot&)> write;
};

class ForeignWriteTest : public ChangesSinceTest,
                         public ::testing::WithParamInterface<ForeignCase> {};

// A write that does not know the log, the specified tables written through
// the store as any other program does, breaks the chain: everything, until
// a snapshot taken after it; from then on the log serves again.
TEST_P(ForeignWriteTest, GivesEverything) {
  fill();
  const Snapshot before = snapshot();
  GetParam().write(before);
  // The store calls in the cases are made without looking at a result, so the error state is what
  // tells whether the write took place.
  ASSERT_EQ(runtime::errorState().code(), 0) << runtime::errorState().code();
  expectEverything(before.stamp);
  // A logged write after it does not mend the gap.
  add(kNoFolder, "After", "https://after.example/");
  expectEverything(before.stamp);

  // This stamp lies after the gap, so the entries from here on follow one another and the one
  // bookmark added next is listed.
  const Snapshot later = snapshot();
  add(folderAt({"Work"}), "Later", "https://later.example/");
  EXPECT_EQ(expectCatchesUp(later).bookmarks.size(), 1u);
}

const ForeignCase kForeignCases[] = {
    {"ABookmarkRecordChanged",
     [](const Snapshot&) {
       store::SetFile(data::bookmarkTable);
       // Brings a record into the shared buffer first, so that Put() has one to write back with
       // its title changed.
       store::Next(data::bookmarkTable);
       data::velTitle() = "Changed by an older copy";
       store::Put(data::bookmarkTable);
     }},
    {"ABookmarkRecordAdded",
     [](const Snapshot&) {
       // The record buffer is shared and may still hold an earlier record, whose fields would
       // otherwise go into the new one.
       data::bookmarkRecord.fill(' ');
       data::velTitle() = "Added by an older copy";
       data::velAddress() = "https://older.example/";
       store::Add(data::bookmarkTable);
     }},
    {"AFolderRecordAdded",
     [](const Snapshot&) {
       data::folderRecord.fill(' ');
       data::folFolder() = "Older";
       store::Add(data::folderTable);
     }},
    {"AWholeItemWrittenWithoutAnEntry",
     [](const Snapshot& snapshot) {
       // The item is read and written back with another place, so WHOLE changes while the log gets
       // no entry to account for it.
       int error = 0;
       std::optional<WholeItem> item =
           readWholeItem(kWholeFolderKind, snapshot.folders.front().id, error);
       ASSERT_TRUE(item.has_value());
       item->place += 1000;
       ASSERT_EQ(writeWholeItem(*item), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Writes, ForeignWriteTest, ::testing::ValuesIn(kForeignCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChangesSinceTest, RecordsAppendedAndTheirKeysBuiltGiveEverything) {
  fill();
  const Snapshot before = snapshot();
  // The repository lets go of its tables first, because the steps below open, close and build one
  // of them on their own.
  close();
  // As a program that does not know the log fills the table and then
  // builds its keys.
  store::Open(data::bookmarkTable, 0x42);
  data::bookmarkRecord.fill(' ');
  data::velTitle() = "Appended";
  data::velAddress() = "https://appended.example/";
  store::Append(data::bookmarkTable);
  store::Close(data::bookmarkTable);
  store::Build(data::bookmarkTable);
  ASSERT_EQ(runtime::errorState().code(), 0);
  forgetTables();
  open(OpenMode::kReadWriteCreate);
  expectEverything(before.stamp);
  // The record was blanked before its title and address were set, so it names no folder and shows
  // as unfiled.
  EXPECT_EQ(bookmarkTitled(snapshot(), "Appended").folder, kNoFolder);
}

TEST_F(ChangesSinceTest, AStampOlderThanTheLogGivesEverything) {
  add(kNoFolder, "First", "https://first.example/");
  const Snapshot oldest = snapshot();
  // This one commit is what sets the two stamps apart: `oldest` lies before it and `kept` after
  // it.
  add(kNoFolder, "Second", "https://second.example/");
  const Snapshot kept = snapshot();
  // Each of these moves writes WHOLE alone: one commit, one entry.
  const FolderId folder = folderAt({"Moving"});
  // Starting at 1 makes one move fewer than kLoggedCommits, and the commit that made the folder
  // fills up the number. If the log held 5, there would be 1 + 4 commits since `kept`, just within
  // reach, and 6 since `oldest`, one too many.
  for (std::uint32_t i = 1; i < kLoggedCommits; ++i)
    ASSERT_TRUE(repository_->moveFolder(folder, kNoFolder).ok()) << i;
  expectEverything(oldest.stamp);
  // The folder was touched by all of these commits, yet it is listed once.
  EXPECT_EQ(expectCatchesUp(kept).folders.size(), 1u);
}

TEST_F(ChangesSinceTest, ACommitTooLargeToListGivesEverythingAndTheLogGoesOn) {
  add(kNoFolder, "Before", "https://before.example/");
  const Snapshot before = snapshot();
  ImportBatch batch;
  // The `<=` makes one bookmark more than an entry can list, and the number in the address keeps
  // them apart, so all of them are added.
  for (std::size_t i = 0; i <= kMostLoggedItems; ++i) {
    ImportBookmark bookmark;
    bookmark.address = QStringLiteral("https://many.example/%1").arg(i);
    batch.addBookmark(bookmark);
  }
  ASSERT_TRUE(repository_->importBatch(batch).ok());
  expectEverything(before.stamp);
  // The commit that could not be listed lies before this stamp, so it does not stand in the way of
  // what follows.
  const Snapshot imported = snapshot();
  ASSERT_TRUE(repository_->deleteBookmark(bookmarkTitled(imported, "Before").id).ok());
  EXPECT_EQ(expectCatchesUp(imported).deletedBookmarks.size(), 1u);
}

// An import that finds everything there already still hands out places;
// its commit is logged like any other, with nothing in it to see.
TEST_F(ChangesSinceTest, AnImportThatAddsNothingLeavesNothingToSee) {
  fill();
  const Snapshot before = snapshot();
  ImportBatch batch;
  ImportFolder travel;
  travel.name = "Travel";
  ImportBookmark trains;
  // Travel and the address of Trains are both there from fill(). The bookmark in the batch has no
  // title, and still counts as the one already there.
  trains.folder = batch.addFolder(travel);
  trains.address = "https://trains.example/";
  batch.addBookmark(trains);
  const Outcome<ImportTally> tally = repository_->importBatch(batch);
  ASSERT_TRUE(tally.ok());
  EXPECT_EQ(tally.value->bookmarksAdded, 0);
  const SnapshotChanges changes = expectCatchesUp(before);
  EXPECT_TRUE(changes.none());
}

TEST_F(ChangesSinceTest, AStampOfAnotherShapeGivesEverything) {
  fill();
  // A stamp has three counts, one for each file. With none or two there is nothing to compare, and
  // the answer must be everything rather than an error.
  expectEverything(ChangeStamp{});
  expectEverything(ChangeStamp{{1, 2}});
}

// Bookmarks that an older program left filed under a folder name that no
// folder has show under Unfiled; a new folder of that name takes them in.
TEST_F(ChangesSinceTest, AFolderNamedAsOrphanedBookmarksTakesThemIn) {
  fill();
  data::bookmarkRecord.fill(' ');
  data::velTitle() = "Left behind";
  data::velFolder() = "Archive";
  data::velAddress() = "https://left.example/";
  store::Add(data::bookmarkTable);
  ASSERT_EQ(runtime::errorState().code(), 0);
  // Taken after the unlogged Add() above, so the gap lies before this stamp and the log can serve
  // what comes next.
  const Snapshot before = snapshot();
  EXPECT_EQ(bookmarkTitled(before, "Left behind").folder, kNoFolder);
  const FolderId archive = folderAt({"Archive"});
  const SnapshotChanges changes = expectCatchesUp(before);
  // The one operation was making the folder, yet the bookmark must be listed too, since it now
  // shows under another parent.
  ASSERT_EQ(changes.bookmarks.size(), 1u);
  EXPECT_EQ(changes.bookmarks[0].folder, archive);
}

// The rules by which entries lead from one stamp to another, on entries
// made by hand: each must follow on from the counts the one before left.
TEST(ChangeEntries, LeadFromStampToStampOnlyWithoutAGap) {
  // Deriving placesBefore from `whole` gives each entry a value of its own, which shows below
  // whose value ends up in the result.
  const auto entry = [](std::uint32_t whole, std::uint32_t folder, std::uint32_t bookmarks,
                        std::uint8_t flags, std::vector<TouchedItem> touched) {
    ChangeEntry made;
    made.wholeAfter = whole;
    made.folderBefore = folder;
    made.bookmarksBefore = bookmarks;
    made.flags = flags;
    made.placesBefore = whole * 10;
    made.touched = std::move(touched);
    return made;
  };
  constexpr std::uint8_t kBoth = kLoggedFolderCommitted | kLoggedBookmarksCommitted;
  const TouchedItem folder{kWholeFolderKind, 7};
  const TouchedItem bookmark{kWholeBookmarkKind, 9};
  // In the order FOLDER, VELLIC, WHOLE. In the first case the entry with WHOLE at 7 follows on
  // from 6 and finds 4 and 5; both files committed, which leaves 5 and 6. The next entry finds
  // those, raises VELLIC alone and ends at 5, 7, 8, the stamp asked for.
  const ChangeStamp from{{4, 5, 6}};
  struct Case {
    const char* name;
    std::vector<ChangeEntry> entries;
    ChangeStamp to;
    // Empty where the entries do not lead to the stamp. In the first case the bookmark is touched
    // by both entries and is expected once.
    std::optional<std::vector<TouchedItem>> touched;
  } cases[] = {
      {"two that follow on",
       {entry(7, 4, 5, kBoth, {folder, bookmark}),
        entry(8, 5, 6, kLoggedBookmarksCommitted, {bookmark})},
       ChangeStamp{{5, 7, 8}},
       std::vector<TouchedItem>{folder, bookmark}},
      {"one missing in between",
       {entry(7, 4, 5, kBoth, {folder}), entry(9, 5, 6, 0, {bookmark})},
       ChangeStamp{{5, 6, 9}},
       std::nullopt},
      {"a commit to a file it does not tell of",
       {entry(7, 4, 5, kLoggedFolderCommitted, {folder})},
       ChangeStamp{{5, 6, 7}},
       std::nullopt},
      {"counts before that are not the stamp's",
       {entry(7, 4, 4, 0, {folder})},
       ChangeStamp{{4, 5, 7}},
       std::nullopt},
      {"one that logged everything",
       {entry(7, 4, 5, kLoggedEverything, {})},
       ChangeStamp{{4, 5, 7}},
       std::nullopt},
      {"none at all", {}, ChangeStamp{{4, 5, 7}}, std::nullopt},
      {"an item of no known kind",
       {entry(7, 4, 5, 0, {{'L', 3}})},
       ChangeStamp{{4, 5, 7}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TouchedSince> got = touchedBetween(c.entries, from, c.to);
    ASSERT_EQ(got.has_value(), c.touched.has_value());
    if (!got) continue;
    EXPECT_EQ(got->items, *c.touched);
    // The value comes from the first entry, 7 * 10, and not from the last, which would give 80: it
    // tells how things stood before the whole span.
    EXPECT_EQ(got->placesBefore, 70u);
  }
  // A list cut short cannot say all that changed.
  std::vector<ChangeEntry> cut{entry(7, 4, 5, 0, {folder})};
  // The counts still fit without a gap, so it is the cut list alone that makes the answer empty.
  cut[0].listWhole = false;
  EXPECT_FALSE(touchedBetween(cut, from, ChangeStamp{{4, 5, 7}}).has_value());
  // Kept its place only if every commit since kept it.
  const TouchedItem kept{kWholeBookmarkKind, 9, true};
  for (const bool second : {true, false}) {
    // No file flags are set, so FOLDER and VELLIC stay at 4 and 5 while WHOLE goes from 6 over 7
    // to 8. Both entries name bookmark 9 and come together as one item.
    const std::optional<TouchedSince> got = touchedBetween(
        {entry(7, 4, 5, 0, {kept}), entry(8, 4, 5, 0, {{kWholeBookmarkKind, 9, second}})}, from,
        ChangeStamp{{4, 5, 8}});
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->items.size(), 1u);
    EXPECT_EQ(got->items[0].keptPlace, second);
  }
  // A file that never had a root: its first commit leaves 2.
  EXPECT_TRUE(touchedBetween({entry(2, 0, 5, kLoggedFolderCommitted, {folder})},
                             ChangeStamp{{0, 5, 0}}, ChangeStamp{{2, 5, 2}})
                  .has_value());
}

// Rows of the log are not items: every reader of items passes them by.
TEST_F(ChangesSinceTest, ReadersOfItemsPassTheLogBy) {
  fill();
  WholeItems items;
  // The numbers are those of fill(). A row of the log taken for an item would raise them or make
  // the read fail.
  ASSERT_EQ(readAllWholeItems(items), 0);
  EXPECT_EQ(items.folders.size(), 3u);
  EXPECT_EQ(items.bookmarks.size(), 5u);
  WholeItems folders;
  ASSERT_EQ(readAllWholeItems(folders, true), 0);
  EXPECT_EQ(folders.folders.size(), 3u);
  EXPECT_EQ(folders.bookmarks.size(), 0u);
  std::vector<ChangeEntry> entries;
  // The bounds span all values of the count, so this reads whatever the log holds. Finding entries
  // shows that there were rows to pass by in the reads above.
  ASSERT_EQ(readChangeEntries(0, 0xFFFFFFFFu, entries), 0);
  EXPECT_FALSE(entries.empty());
}

}  // namespace
}  // namespace vellico::repository::testing
