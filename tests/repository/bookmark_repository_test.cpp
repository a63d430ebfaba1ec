/*
 * Bookmarks and folders are written through the repository and read back, mostly as lines of text
 * that give the folders in tree order and then the bookmarks in the same order, with the unfiled
 * ones last. Single operations and refusals run as tables of cases over a small fixed tree. Other
 * tests go past the repository and change the table records directly, as a program that does not
 * know the added table would, then check what a fresh snapshot makes of them. The rest covers
 * opening, importing, long texts, address lookup and handing bookmarks over one at a time.
 */
#include "repository/bookmark_repository.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "repository/field_text.h"
#include "tests/repository/repository_fixture.h"

namespace vellico::repository::testing {
namespace {

using Lines = std::vector<QString>;

TEST_F(RepositoryTest, KeepsNestedFoldersAndWholeTitlesInAnyScript) {
  const FolderId paris = folderAt({"Travel", "Europe", "France", "Paris"});
  // A thousand Cyrillic letters cannot fit the title field, so the title comes back complete only
  // if its whole text is kept outside that field.
  const QString longTitle = QString(1000, QChar(0x0416));
  add(paris, u8("Анна Каренина"), "https://example.org/anna");
  add(folderAt({u8("Работа")}), longTitle, "https://example.org/long");
  add(folderAt({u8("Разное")}), u8("😀"), "https://example.org/emoji");
  EXPECT_EQ(
      lines(),
      (Lines{"folder Travel", "folder Travel / Europe", "folder Travel / Europe / France",
             "folder Travel / Europe / France / Paris", u8("folder Работа"), u8("folder Разное"),
             u8("Travel / Europe / France / Paris: Анна Каренина <https://example.org/anna>"),
             u8("Работа: ") + longTitle + " <https://example.org/long>",
             u8("Разное: 😀 <https://example.org/emoji>")}));
}

}  // namespace
}  // namespace vellico::repository::testing

namespace vellico::repository::testing {
namespace {

// Each case starts from Travel / Europe (holding "Paris" and a bookmark),
// Work (holding "Report") and an Unfiled bookmark, runs one operation and
// shows everything afterwards.
struct OperationCase {
  // It becomes part of the test's name, so it must be unique in its table and made of letters,
  // digits or underscores.
  const char* name;
  // The snapshot is the one taken before the change. Operations use it to turn names into ids,
  // since ids are not known when the table is written.
  std::function<Result(BookmarkRepository&, const Snapshot&)> operation;
  Lines expected;
};

// Gives the first folder of exactly that name, so names looked up here should be unique in the
// starting tree. A misspelt name gives kNoFolder, which a move takes as the top level or Unfiled,
// so the mistake shows only in the expected lines.
FolderId idOf(const Snapshot& snapshot, const QString& name) {
  for (const Folder& folder : snapshot.folders)
    if (folder.name == name) return folder.id;
  return kNoFolder;
}
// Matches the title exactly and gives the first hit in snapshot order, or kNoBookmark when there
// is none.
BookmarkId bookmarkOf(const Snapshot& snapshot, const QString& title) {
  for (const Bookmark& bookmark : snapshot.bookmarks)
    if (bookmark.title == title) return bookmark.id;
  return kNoBookmark;
}

class RepositoryOperationTest : public RepositoryTest,
                                public ::testing::WithParamInterface<OperationCase> {};

// The full listing is compared rather than the touched item alone, so a change that also disturbs
// a neighbour, or reaches only some of the records it should, fails as well.
TEST_P(RepositoryOperationTest, ChangesAllOfWhatItTouches) {
  add(folderAt({"Travel", "Europe"}), "Paris", "https://paris.example/");
  add(folderAt({"Travel"}), "Trains", "https://trains.example/");
  add(folderAt({"Work"}), "Report", "https://work.example/report");
  add(kNoFolder, "Loose", "https://loose.example/");
  const Snapshot before = snapshot();
  const Result result = GetParam().operation(*repository_, before);
  EXPECT_TRUE(result.ok()) << result.message.toStdString();
  EXPECT_EQ(lines(), GetParam().expected);
}

// Changes a copy of the loaded bookmark, so its id, folder and address go back unchanged with the
// new title. The snapshot must hold a bookmark titled Paris, because the search result is used
// directly. The new title is longer than its field, so it has to be kept whole elsewhere.
Result updated(BookmarkRepository& repository, const Snapshot& snapshot) {
  Bookmark bookmark = *std::find_if(snapshot.bookmarks.begin(), snapshot.bookmarks.end(),
                                    [](const Bookmark& b) { return b.title == "Paris"; });
  bookmark.title = u8("Paris — la Ville Lumière, its museums, cafés and bridges");
  bookmark.tags = QStringList{"city", "france"};
  return repository.updateBookmark(bookmark);
}

// The rows start from the same tree and do not build on each other. Their expected lines depend on
// order: a folder comes before its subfolders, and the bookmarks follow their folders' order, with
// the unfiled ones at the end.
const OperationCase kOperationCases[] = {
    {"AddFolderUnderAParent",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       Folder folder;
       folder.parent = idOf(snapshot, "Europe");
       folder.name = "France";
       return repository.addFolder(folder).result;
     },
     {"folder Travel", "folder Travel / Europe", "folder Travel / Europe / France", "folder Work",
      "Travel: Trains <https://trains.example/>", "Travel / Europe: Paris <https://paris.example/>",
      "Work: Report <https://work.example/report>", "Unfiled: Loose <https://loose.example/>"}},
    {"UpdateWithAWholeTitle",
     updated,
     {"folder Travel", "folder Travel / Europe", "folder Work",
      "Travel: Trains <https://trains.example/>",
      u8("Travel / Europe: Paris — la Ville Lumière, its museums, cafés and bridges "
         "<https://paris.example/>"),
      "Work: Report <https://work.example/report>", "Unfiled: Loose <https://loose.example/>"}},
    {"MoveBookmarkToUnfiled",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Report was added before Loose, yet it is expected after it: a moved bookmark goes behind
       // those already in its new place.
       return repository.moveBookmark(bookmarkOf(snapshot, "Report"), kNoFolder);
     },
     {"folder Travel", "folder Travel / Europe", "folder Work",
      "Travel: Trains <https://trains.example/>", "Travel / Europe: Paris <https://paris.example/>",
      "Unfiled: Loose <https://loose.example/>", "Unfiled: Report <https://work.example/report>"}},
    {"MoveFolderIntoAnother",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Work's bookmark has to follow it, so Report is listed under the full new path and now
       // comes straight after Paris.
       return repository.moveFolder(idOf(snapshot, "Work"), idOf(snapshot, "Europe"));
     },
     {"folder Travel", "folder Travel / Europe", "folder Travel / Europe / Work",
      "Travel: Trains <https://trains.example/>", "Travel / Europe: Paris <https://paris.example/>",
      "Travel / Europe / Work: Report <https://work.example/report>",
      "Unfiled: Loose <https://loose.example/>"}},
    {"MoveFolderToTheTop",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Europe was made before Work but is expected after it, because a moved folder becomes the
       // last of its new siblings.
       return repository.moveFolder(idOf(snapshot, "Europe"), kNoFolder);
     },
     {"folder Travel", "folder Work", "folder Europe", "Travel: Trains <https://trains.example/>",
      "Work: Report <https://work.example/report>", "Europe: Paris <https://paris.example/>",
      "Unfiled: Loose <https://loose.example/>"}},
    {"RenameFolderCarriesItsBookmarks",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // A bookmark record holds its folder's name too, so renaming has to keep Paris attached to
       // the folder.
       return repository.renameFolder(idOf(snapshot, "Europe"), u8("Европа и дальше"));
     },
     {"folder Travel", u8("folder Travel / Европа и дальше"), "folder Work",
      "Travel: Trains <https://trains.example/>",
      u8("Travel / Европа и дальше: Paris <https://paris.example/>"),
      "Work: Report <https://work.example/report>", "Unfiled: Loose <https://loose.example/>"}},
    {"DeleteFolderWithEverythingInside",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // The subfolder Europe and its bookmark go along with Travel, not only Trains, which lies
       // directly in it.
       return repository.deleteFolder(idOf(snapshot, "Travel"), DeletedFolderContents::kDeleteThem);
     },
     {"folder Work", "Work: Report <https://work.example/report>",
      "Unfiled: Loose <https://loose.example/>"}},
    {"DeleteFolderKeepingItsBookmarksUnfiled",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Only Travel itself goes. Europe moves up into its place, ahead of Work, and keeps Paris,
       // while Trains, which lay directly in Travel, becomes unfiled.
       return repository.deleteFolder(idOf(snapshot, "Travel"),
                                      DeletedFolderContents::kKeepUnfiled);
     },
     {"folder Europe", "folder Work", "Europe: Paris <https://paris.example/>",
      "Work: Report <https://work.example/report>", "Unfiled: Trains <https://trains.example/>",
      "Unfiled: Loose <https://loose.example/>"}},
    {"DeleteBookmark",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       return repository.deleteBookmark(bookmarkOf(snapshot, "Trains"));
     },
     {"folder Travel", "folder Travel / Europe", "folder Work",
      "Travel / Europe: Paris <https://paris.example/>",
      "Work: Report <https://work.example/report>", "Unfiled: Loose <https://loose.example/>"}},
};

INSTANTIATE_TEST_SUITE_P(Operations, RepositoryOperationTest, ::testing::ValuesIn(kOperationCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  std::function<Result(BookmarkRepository&, const Snapshot&)> operation;
  // The kind is compared, not the message text, which only has to be present.
  FailureKind kind;
};

class RepositoryRefusalTest : public RepositoryTest,
                              public ::testing::WithParamInterface<RefusalCase> {};

// The listing is taken before and after the refused operation, so a refusal that comes after part
// of the work was written fails here too.
TEST_P(RepositoryRefusalTest, RefusesAndChangesNothing) {
  add(folderAt({"Travel", "Europe"}), "Paris", "https://paris.example/");
  add(folderAt({"Work"}), "Report", "https://work.example/report");
  const Lines before = lines();
  const Result result = GetParam().operation(*repository_, snapshot());
  EXPECT_EQ(result.kind, GetParam().kind) << result.message.toStdString();
  EXPECT_FALSE(result.message.isEmpty());
  EXPECT_EQ(lines(), before);
}

const RefusalCase kRefusalCases[] = {
    {"AFolderIntoItsOwnChild",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Europe lies inside Travel, so the move would make each an ancestor of the other and cut
       // both off from the top level.
       return repository.moveFolder(idOf(snapshot, "Travel"), idOf(snapshot, "Europe"));
     },
     FailureKind::kBadInput},
    {"ASecondFolderOfTheSameNameUnderOneParent",
     [](BookmarkRepository& repository, const Snapshot&) {
       Folder folder;
       // Differs from the existing Travel only in case and has no parent set, so it shows that
       // siblings are compared without regard to case.
       folder.name = "travel";
       return repository.addFolder(folder).result;
     },
     FailureKind::kDuplicate},
    {"RenamingOntoASibling",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Renaming follows the same rule as adding: Work and Travel are both at the top level.
       return repository.renameFolder(idOf(snapshot, "Work"), "TRAVEL");
     },
     FailureKind::kDuplicate},
    {"AFolderNamedUnfiled",
     [](BookmarkRepository& repository, const Snapshot& snapshot) {
       // Unfiled is the label under which bookmarks without a folder are listed, so a folder of
       // that name could not be told from it.
       return repository.renameFolder(idOf(snapshot, "Work"), "Unfiled");
     },
     FailureKind::kBadInput},
    {"ABookmarkThatIsGone",
     [](BookmarkRepository& repository, const Snapshot&) {
       // The starting tree holds just two bookmarks, so this id stands for a record that is no
       // longer there.
       return repository.deleteBookmark(4242);
     },
     FailureKind::kGone},
    {"AnAddressTooLongForItsField",
     [](BookmarkRepository& repository, const Snapshot&) {
       Bookmark bookmark;
       // The address comes to 1520 characters. Titles and notes may outgrow their fields, but an
       // address that does not fit is refused and not cut short.
       bookmark.address = "https://example.org/" + QString(1500, 'a');
       return repository.addBookmark(bookmark).result;
     },
     FailureKind::kBadInput},
};

INSTANTIATE_TEST_SUITE_P(Refusals, RepositoryRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two folders may share a name under different parents, but their stored names must differ across
// the whole table, hence Docs and Docs 2. A Cyrillic letter takes eight bytes as a reference, so
// the long names are cut, and the cut falls between references. Both Cyrillic names shorten to the
// same two letters, so the second one gets a number as well.
TEST_F(RepositoryTest, GivesSameNamedFoldersReadableUniqueStoredNames) {
  add(folderAt({"Python", "Docs"}), "Python docs", "https://docs.python.org/");
  add(folderAt({"Rust", "Docs"}), "Rust docs", "https://doc.rust-lang.org/");
  add(folderAt({u8("Работа")}), "a", "https://a.example/");
  add(folderAt({u8("Разное")}), "b", "https://b.example/");
  std::vector<std::string> stored;
  // Starts again from the first record, and the loop then reads until Next reports an error, which
  // marks the end of the table. The names come in the order they were added.
  store::SetFile(data::folderTable);
  for (store::Next(data::folderTable); runtime::errorState().code() == 0;
       store::Next(data::folderTable))
    stored.emplace_back(data::folFolder().trimmed());
  EXPECT_EQ(stored, (std::vector<std::string>{"Python", "Docs", "Rust", "Docs 2",
                                              "&#x0420;&#x0430;", "&#x0420;&#x0430; 2"}));
  EXPECT_EQ(lines(),
            (Lines{"folder Python", "folder Python / Docs", "folder Rust", "folder Rust / Docs",
                   u8("folder Работа"), u8("folder Разное"),
                   "Python / Docs: Python docs <https://docs.python.org/>",
                   "Rust / Docs: Rust docs <https://doc.rust-lang.org/>",
                   u8("Работа: a <https://a.example/>"), u8("Разное: b <https://b.example/>")}));
}

// Going through the whole path checks each link from a folder to its parent: one lost level would
// shorten the path or break it.
TEST_F(RepositoryTest, NestsSixtyFourLevelsDeep) {
  QStringList path;
  for (int level = 1; level <= 64; ++level) path << QStringLiteral("Level %1").arg(level);
  add(folderAt(path), "Deep", "https://deep.example/");
  const Snapshot loaded = snapshot();
  ASSERT_EQ(loaded.bookmarks.size(), 1u);
  EXPECT_EQ(loaded.path(loaded.bookmarks[0].folder), path);
}

TEST_F(RepositoryTest, AStaleLinkShowsTheSpecifiedFieldsNotOtherWholeTexts) {
  const QString wholeFirst = u8("Анна Каренина — роман Льва Толстого");
  const BookmarkId first = add(folderAt({"Books"}), wholeFirst, "https://example.org/anna");
  const BookmarkId second =
      add(folderAt({"Books"}), u8("Война и мир — роман-эпопея"), "https://example.org/war");
  // A copy that does not know the added table changes the first record.
  store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(first));
  // Put below writes back the record that was just read, so the test must stop here if the read
  // failed.
  ASSERT_EQ(runtime::errorState().code(), 0);
  // Only the stored field changes, and the whole text saved for this bookmark stays behind. It no
  // longer matches the record, so the field must win.
  data::velTitle() = "Anna by an older copy";
  store::Put(data::bookmarkTable);
  ASSERT_EQ(runtime::errorState().code(), 0);

  const Snapshot loaded = snapshot();
  ASSERT_EQ(loaded.bookmarks.size(), 2u);
  EXPECT_EQ(loaded.bookmarks[0].id, first);
  EXPECT_EQ(loaded.bookmarks[0].title, "Anna by an older copy");
  EXPECT_TRUE(loaded.bookmarks[0].onlyStoredFields);
  // The second bookmark's link still matches, so one stale link must not cost its neighbour the
  // whole title.
  EXPECT_EQ(loaded.bookmarks[1].id, second);
  EXPECT_EQ(loaded.bookmarks[1].title, u8("Война и мир — роман-эпопея"));
  EXPECT_FALSE(loaded.bookmarks[1].onlyStoredFields);

  // Saving it again makes the link whole once more.
  Bookmark again = loaded.bookmarks[0];
  // Replaces the shortened title with the full one before saving. Updating writes a new whole text
  // that matches the record again.
  again.title = wholeFirst;
  ASSERT_TRUE(repository_->updateBookmark(again).ok());
  EXPECT_EQ(snapshot().bookmarks[0].title, wholeFirst);
}

// The stored folder name changes, but the folder must stay nested under Travel, so the link to its
// parent cannot rest on the name alone.
TEST_F(RepositoryTest, AFolderRenamedByAnOlderCopyShowsItsStoredName) {
  const FolderId europe = folderAt({"Travel", u8("Европа")});
  add(europe, "Paris", "https://paris.example/");
  store::GetByPointer(data::folderTable, static_cast<std::int32_t>(europe));
  data::folFolder() = "Europe";
  store::Put(data::folderTable);
  // The bookmark record names its folder, so an older copy's rename has to change it there as
  // well. The table holds one bookmark, which the first Next reads.
  store::SetFile(data::bookmarkTable);
  store::Next(data::bookmarkTable);
  data::velFolder() = "Europe";
  store::Put(data::bookmarkTable);
  ASSERT_EQ(runtime::errorState().code(), 0);
  EXPECT_EQ(lines(), (Lines{"folder Travel", "folder Travel / Europe",
                            "Travel / Europe: Paris <https://paris.example/>"}));
}

TEST_F(RepositoryTest, OpensAnOlderDataFolderAndTakesWholeTitlesFromThenOn) {
  // The repository has to let go of its tables before their files are removed and made anew.
  close();
  std::filesystem::remove(folder_ / "FOLDER.VDB");
  std::filesystem::remove(folder_ / "VELLIC.VDB");
  std::filesystem::remove(folder_ / "WHOLE.VDB");
  // The two specified tables alone, as the previous version made them.
  for (store::TableDeclaration* table : {&data::folderTable, &data::bookmarkTable}) {
    // Makes each table and then opens it, since records are added to it directly below.
    store::Create(*table);
    store::Open(*table, 0x42);
    ASSERT_EQ(runtime::errorState().code(), 0);
  }
  data::folFolder() = "Docs";
  store::Add(data::folderTable);
  data::velFolder() = "Docs";
  data::velTitle() = "Old title";
  data::velAddress() = "https://old.example/";
  data::velNotes() = "old notes";
  store::Add(data::bookmarkTable);
  // Each field is set again, even to an empty value, so that nothing of the previous bookmark,
  // such as its notes, goes into this record.
  data::velFolder() = "";
  data::velTitle() = "No folder";
  data::velAddress() = "https://none.example/";
  data::velNotes() = "";
  store::Add(data::bookmarkTable);
  ASSERT_EQ(runtime::errorState().code(), 0);
  forgetTables();

  open(OpenMode::kReadOnly);
  const Lines asBefore{"folder Docs", "Docs: Old title <https://old.example/>",
                       "Unfiled: No folder <https://none.example/>"};
  EXPECT_EQ(lines(), asBefore);
  // Opening read-only must not create the added table, and the old records have to be readable
  // without it.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "WHOLE.VDB"));
  // The refusal names the read-only opening as its reason.
  EXPECT_EQ(repository_->deleteBookmark(1).kind, FailureKind::kReadOnly);

  open(OpenMode::kReadWriteCreate);
  EXPECT_EQ(lines(), asBefore);
  EXPECT_EQ(snapshot().bookmarks[0].notes, "old notes");
  Snapshot loaded = snapshot();
  // The first write with a long title after a read-write opening. The old bookmarks must read as
  // before beside the new one.
  add(loaded.folders[0].id, u8("Новая книга о старых данных"), "https://new.example/");
  EXPECT_EQ(lines(), (Lines{"folder Docs", "Docs: Old title <https://old.example/>",
                            u8("Docs: Новая книга о старых данных <https://new.example/>"),
                            "Unfiled: No folder <https://none.example/>"}));
}

TEST_F(RepositoryTest, ShowsAnOldFolderNamedUnfiledApart) {
  // Blanks the whole record first, so that only the name set next has content.
  data::folderRecord.fill(' ');
  // The repository refuses this name when a folder is renamed, so the record is added directly, as
  // older data may hold it. It must be loaded and shown with a suffix that sets it apart from the
  // Unfiled label.
  data::folFolder() = "Unfiled";
  store::Add(data::folderTable);
  ASSERT_EQ(runtime::errorState().code(), 0);
  const Snapshot loaded = snapshot();
  ASSERT_EQ(loaded.folders.size(), 1u);
  EXPECT_EQ(loaded.folders[0].shownName(), "Unfiled (folder)");
}

TEST_F(RepositoryTest, ReadOnlyOpenOfAMissingDataFolderFails) {
  close();
  // The path lies inside the test's own folder but was not created. Opening must report it as
  // missing, and the check below makes sure that the attempt did not create it.
  auto opened = BookmarkRepository::open(QString::fromStdString((folder_ / "none").string()),
                                         OpenMode::kReadOnly);
  EXPECT_EQ(opened.result.kind, FailureKind::kMissing);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "none"));
}

// A stamp belongs to the moment its snapshot was loaded: the second add makes the first stamp out
// of date, while the stamp of a new snapshot is current again.
TEST_F(RepositoryTest, TellsCheaplyWhetherAnythingChangedSinceASnapshot) {
  add(kNoFolder, "First", "https://first.example/");
  const Snapshot loaded = snapshot();
  EXPECT_FALSE(repository_->changedSince(loaded.stamp));
  add(kNoFolder, "Second", "https://second.example/");
  EXPECT_TRUE(repository_->changedSince(loaded.stamp));
  EXPECT_FALSE(repository_->changedSince(snapshot().stamp));
}

TEST_F(RepositoryTest, ImportsABatchMergingFoldersAndSkippingAddressesAlreadyThere) {
  add(folderAt({"Travel"}), "Kept", "https://kept.example/");
  ImportBatch batch;
  ImportFolder travel;
  // Written in capitals to show that it merges with the existing Travel and neither adds a folder
  // nor changes the shown name.
  travel.name = "TRAVEL";
  // Adding a folder gives its index within the batch, not a repository id. Subfolders and
  // bookmarks refer to that index, so a parent goes in before whatever lies in it.
  const int travelIndex = batch.addFolder(travel);
  ImportFolder europe;
  europe.parent = travelIndex;
  europe.name = "Europe";
  europe.added = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
  const int europeIndex = batch.addFolder(europe);
  ImportFolder unfiledNamed;
  // Unlike renaming, an import accepts this name, and the folder is then shown with its suffix.
  unfiledNamed.name = "Unfiled";
  batch.addFolder(unfiledNamed);
  ImportBookmark kept;
  kept.folder = travelIndex;
  kept.title = "Kept again";
  kept.address = "HTTPS://KEPT.example";
  batch.addBookmark(kept);
  ImportBookmark paris;
  paris.folder = europeIndex;
  paris.title = "Paris";
  paris.address = "https://paris.example/";
  paris.tags = QStringList{"city", "france"};
  paris.keyword = "paris";
  batch.addBookmark(paris);
  // No folder is set, so it is imported as unfiled and must not land in the imported folder named
  // Unfiled.
  ImportBookmark loose;
  loose.title = "Loose";
  loose.address = "https://loose.example/";
  batch.addBookmark(loose);

  const Outcome<ImportTally> imported = repository_->importBatch(batch);
  ASSERT_TRUE(imported.ok()) << imported.result.message.toStdString();
  // Paris and Loose are new, and the third bookmark is counted as already there.
  EXPECT_EQ(imported.value->bookmarksAdded, 2);
  // Europe and the folder named Unfiled are new, while TRAVEL was merged and is not counted.
  EXPECT_EQ(imported.value->foldersAdded, 2);
  EXPECT_EQ(imported.value->alreadyThere, 1);
  EXPECT_EQ(lines(), (Lines{"folder Travel", "folder Travel / Europe", "folder Unfiled (folder)",
                            "Travel: Kept <https://kept.example/>",
                            "Travel / Europe: Paris <https://paris.example/>",
                            "Unfiled: Loose <https://loose.example/>"}));
  const Snapshot loaded = snapshot();
  // Index 1 is Paris, because Kept in Travel comes before it in the snapshot's order.
  EXPECT_EQ(loaded.bookmarks[1].tags, (QStringList{"city", "france"}));
  EXPECT_EQ(loaded.bookmarks[1].keyword, "paris");
  EXPECT_EQ(loaded.folders[1].added, europe.added);

  // The same batch again adds nothing.
  const Outcome<ImportTally> again = repository_->importBatch(batch);
  ASSERT_TRUE(again.ok());
  // The folders and addresses added by the first run are now found, so repeating an import makes
  // no copies.
  EXPECT_EQ(again.value->bookmarksAdded, 0);
  EXPECT_EQ(again.value->foldersAdded, 0);
}

TEST_F(RepositoryTest, KeepsLongNotesAndTrailingBlanksWhole) {
  // The blanks at the end are part of the text and must not be lost as field padding. The notes
  // are also far longer than a field and contain a line break.
  const QString notes = QString(3000, QChar(0x4E2D)) + "\nsecond line  ";
  add(kNoFolder, "  spaced title  ", "https://notes.example/", notes);
  const Snapshot loaded = snapshot();
  ASSERT_EQ(loaded.bookmarks.size(), 1u);
  EXPECT_EQ(loaded.bookmarks[0].notes, notes);
  EXPECT_EQ(loaded.bookmarks[0].title, "  spaced title  ");
}

// Texts longer than one row lie in several; rewritten longer, the added rows
// come after other bookmarks' rows in the file. Every length reads back whole.
TEST_F(RepositoryTest, TextsThatGrowAndShrinkAcrossRowsReadBackWhole) {
  const BookmarkId first = add(kNoFolder, "a", "https://first.example/");
  const BookmarkId second = add(kNoFolder, "b", "https://second.example/");
  // The lengths go up and down, so the rewrites both need more rows and leave some over. Leftover
  // rows from a longer text must not show up in the shorter one that follows.
  const int lengths[] = {1000, 30, 2000, 250, 1};
  for (const int length : lengths) {
    SCOPED_TRACE(length);
    // Both bookmarks are rewritten in each round, so their added rows mix in the file.
    for (const BookmarkId id : {first, second}) {
      Bookmark bookmark;
      bookmark.id = id;
      bookmark.address = id == first ? "https://first.example/" : "https://second.example/";
      bookmark.title = QString(length, id == first ? QChar(0x0416) : QChar(0x4E2D));
      // Each bookmark has its own fill letter, so rows read for the wrong one would show. The
      // different last letter shows that the end of the text arrived: for length 1 the first
      // bookmark's notes are an n followed by that letter.
      bookmark.notes = QString(length, QChar(id == first ? 'n' : 'm')) + u8("ж");
      ASSERT_TRUE(repository_->updateBookmark(bookmark).ok());
    }
    const Snapshot loaded = snapshot();
    ASSERT_EQ(loaded.bookmarks.size(), 2u);
    for (const Bookmark& bookmark : loaded.bookmarks) {
      const bool isFirst = bookmark.id == first;
      EXPECT_EQ(bookmark.title, QString(length, isFirst ? QChar(0x0416) : QChar(0x4E2D)));
      EXPECT_EQ(bookmark.notes, QString(length, QChar(isFirst ? 'n' : 'm')) + u8("ж"));
      EXPECT_FALSE(bookmark.onlyStoredFields);
    }
  }
}

// Handed over one at a time, the bookmarks come in the snapshot's order,
// after the folders, and the snapshot itself keeps none of them.
TEST_F(RepositoryTest, HandsTheBookmarksOverInTheSnapshotsOrder) {
  const FolderId paris = folderAt({"Travel", "Europe", "Paris"});
  const FolderId docs = folderAt({"Docs"});
  // Added in the order Louvre, Loose, Qt, Orsay, which differs from the snapshot's order, so
  // handing them over in file order would fail.
  add(paris, "Louvre", "https://louvre.example/");
  add(kNoFolder, "Loose", "https://loose.example/");
  add(docs, "Qt", "https://qt.example/");
  add(paris, "Orsay", "https://orsay.example/");
  const Snapshot whole = snapshot();

  std::vector<QString> events;
  // Both callbacks write to one list, so the test also sees that the folders and the bookmark
  // count come once and before the first bookmark.
  const Outcome<Snapshot> handed = repository_->load(
      [&](const Snapshot& folders, std::size_t count) {
        events.push_back(
            QStringLiteral("folders %1, bookmarks %2").arg(folders.folders.size()).arg(count));
      },
      [&](Bookmark& bookmark) { events.push_back(bookmark.title); });
  ASSERT_TRUE(handed.ok());
  EXPECT_TRUE(handed.value->bookmarks.empty());
  // The returned snapshot still has its folders, so its lines are folder lines alone.
  EXPECT_EQ(linesOf(*handed.value), (Lines{"folder Travel", "folder Travel / Europe",
                                           "folder Travel / Europe / Paris", "folder Docs"}));
  Lines expected{"folders 4, bookmarks 4"};
  for (const Bookmark& bookmark : whole.bookmarks) expected.push_back(bookmark.title);
  EXPECT_EQ(events, expected);
  // Spells out the order in full, so the test does not rest only on two loads agreeing with each
  // other.
  EXPECT_EQ(expected, (Lines{"folders 4, bookmarks 4", "Louvre", "Orsay", "Qt", "Loose"}));
}

// The address kept already is the first in the snapshot's order, not in the
// file's; the same page is found however its scheme and host are written.
TEST_F(RepositoryTest, FindsTheFirstBookmarkKeptAtAnAddress) {
  const FolderId first = folderAt({"First", "Inner"});
  const FolderId second = folderAt({"Second"});
  // Added first but placed in the second folder, so file order and tree order give different
  // answers. The two addresses differ by a final slash and still count as the same page.
  add(second, "Later in the tree", "https://kept.example/page");
  add(first, "Earlier in the tree", "https://kept.example/page/");
  add(kNoFolder, "Other", "https://other.example/");
  const struct {
    const char* address;
    const char* title;  // empty: none kept
  } cases[] = {
      {"HTTPS://KEPT.example/page", "Earlier in the tree"},
      {"https://other.example", "Other"},
      {"https://kept.example/Page", ""},
      {"https://nowhere.example/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const Outcome<std::optional<KeptAddress>> kept = repository_->keptAt(c.address);
    ASSERT_TRUE(kept.ok()) << kept.result.message.toStdString();
    // Finding nothing is a successful outcome with an empty value inside, so success and presence
    // are checked separately.
    ASSERT_EQ(kept.value->has_value(), *c.title != 0);
    if (!*c.title) continue;
    EXPECT_EQ((*kept.value)->bookmark.title, c.title);
    const QStringList path =
        (*kept.value)->bookmark.folder == first ? QStringList{"First", "Inner"} : QStringList{};
    EXPECT_EQ((*kept.value)->path, path);
  }
}

// Handed over in the field rule's form, every bookmark is the one load()
// gives: the same values back, and each text as encodeFieldText makes it.
TEST_F(RepositoryTest, HandsTheFieldFormsOfWhatTheSnapshotHolds) {
  const FolderId books = folderAt({"Books", u8("Русские")});
  add(books, u8("Анна Каренина — роман Льва Толстого в восьми частях"),
      u8("https://пример.рф/книги"), "first line\nsecond line  ");
  // The title contains typed characters that look like a reference. They must come back as typed
  // and not turn into a letter, so encoding has to mark the ampersand.
  add(books, "&#x41F; typed AT&T", "https://example.org/a&b", "  ");
  add(books, "A plain title longer than its field of thirty-five bytes", "https://example.org/long",
      QString(6000, QChar('n')) + "\nend  ");
  // Its id is kept because the record is overwritten directly further down.
  const BookmarkId odd = add(kNoFolder, "odd bytes", "https://example.org/odd");
  Bookmark tagged;
  tagged.title = "  spaced title  ";
  tagged.address = "https://example.org/tagged";
  tagged.tags = QStringList{"one", "two"};
  tagged.keyword = "kw";
  ASSERT_TRUE(repository_->addBookmark(tagged).ok());
  // A record an older copy wrote: bytes 1252 leaves undefined, and a stale
  // link.
  store::GetByPointer(data::bookmarkTable, static_cast<std::int32_t>(odd));
  // The space after the second byte matters in the source too: without it, the b of bytes would be
  // read as part of the hex escape.
  data::velTitle() = "odd \x81\x8d bytes &#x0041;";
  // Mixes two kinds of line ending, which both ways of loading must treat alike.
  data::velNotes() = "line\r\nnext\rlast";
  store::Put(data::bookmarkTable);
  ASSERT_EQ(runtime::errorState().code(), 0);

  const Snapshot whole = snapshot();
  std::vector<Bookmark> values;
  const Outcome<Snapshot> handed = repository_->loadFields(
      [](const Snapshot&, std::size_t) {},
      [&](const BookmarkFields& fields) {
        // Turns the field forms back into ordinary values. Encoding those again must give the same
        // fields, so neither direction may lose anything.
        const Bookmark bookmark = fields.values();
        EXPECT_EQ(fields.title, platform::encodeFieldText(bookmark.title));
        EXPECT_EQ(fields.address, platform::encodeAddress(bookmark.address));
        EXPECT_EQ(fields.notes, platform::encodeFieldText(bookmark.notes));
        values.push_back(bookmark);
      });
  ASSERT_TRUE(handed.ok());
  // Stops the test on a different count, because the loop below uses one index for both lists.
  ASSERT_EQ(values.size(), whole.bookmarks.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(whole.bookmarks[i].title.toStdString());
    EXPECT_EQ(values[i].id, whole.bookmarks[i].id);
    EXPECT_EQ(values[i].folder, whole.bookmarks[i].folder);
    EXPECT_EQ(values[i].place, whole.bookmarks[i].place);
    EXPECT_EQ(values[i].title, whole.bookmarks[i].title);
    EXPECT_EQ(values[i].address, whole.bookmarks[i].address);
    EXPECT_EQ(values[i].notes, whole.bookmarks[i].notes);
    EXPECT_EQ(values[i].tags, whole.bookmarks[i].tags);
    EXPECT_EQ(values[i].keyword, whole.bookmarks[i].keyword);
    EXPECT_EQ(values[i].added, whole.bookmarks[i].added);
    EXPECT_EQ(values[i].onlyStoredFields, whole.bookmarks[i].onlyStoredFields);
  }
  // Makes sure that the directly changed record really was loaded as a stale one, since the
  // comparisons above would also pass if no bookmark were.
  EXPECT_TRUE(std::any_of(values.begin(), values.end(),
                          [](const Bookmark& b) { return b.onlyStoredFields; }));
}

}  // namespace
}  // namespace vellico::repository::testing
