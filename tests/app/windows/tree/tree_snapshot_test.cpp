// The snapshot the tree's lines come from, read through the repository from
// seeded tables, and the lines built from it without a window.
#include "app/windows/tree_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/windows/tree_lines.h"
#include "repository/field_text.h"
#include "repository/snapshot_changes.h"
#include "tests/app/windows/tree/app_tree_fixture.h"

namespace vellico::app::testing {
namespace {

// Checks a tree snapshot and the lines built from it, first against values written out here for
// seeded tables, then against a second snapshot read afresh after a change. Each fixture opens the
// tables and seeds them through the base fixture or the repository; a test then reads a snapshot,
// hands it to the lines or applies changes to it, and turns the result into plain strings to
// compare. Folders and bookmarks refer to each other by index within a snapshot, while the
// repository and the change lists use ids, so helpers translate between the two. The tables must
// be open before anything is seeded or read, and the changes handed to a snapshot must be gathered
// after the repository has made them.
class TreeSnapshotTest : public AppTreeTest {
 protected:
  // The order of the adds matters: it is the stored order the tests expect back. Work goes in
  // before Home, and zeta before Beta, so sorting by name or title visibly changes the result. The
  // blank folder and the folder "Gone", which is never added, are the two ways a bookmark ends up
  // under Unfiled.
  void SetUp() override {
    AppTreeTest::SetUp();
    openTables();
    for (const char* name : {"Work", "Home"}) addFolder(name);
    addBookmark({"zeta", "Home", "https://zeta.example/", ""});
    addBookmark({"Loose", "", "https://loose.example/", "radio"});
    // This title has a letter outside ASCII, so it is converted to the encoding of the table
    // fields; the plain ASCII titles can go in as they are. "HOME" differs from the folder's name
    // in letter case on purpose.
    addBookmark({platform::encodeFieldText(QString::fromUtf8("Ärzte")), "HOME",
                 "https://alpha.example/", ""});
    addBookmark({"Stray", "Gone", "https://stray.example/", ""});
    addBookmark({"Beta", "Home", "https://beta.example/", ""});
  }
  void TearDown() override {
    closeTables();
    AppTreeTest::TearDown();
  }

  // The folder argument is an index into folders(), not a folder id, and the folder's own list
  // holds indexes into bookmarks(). Titles are decoded to UTF-8 so that they compare equal to the
  // literals in the tests.
  static std::vector<std::string> titlesOf(const TreeSnapshot& snapshot, std::size_t folder) {
    std::vector<std::string> titles;
    for (const std::uint32_t n : snapshot.folders()[folder].bookmarks) {
      titles.push_back(
          platform::decodeFieldText(snapshot.titleOf(snapshot.bookmarks()[n])).toStdString());
    }
    return titles;
  }

  // One string for each line, the level in front, as in "1 Work". Entries are counted from 1,
  // hence the loop's bounds. The sign of the level is kept because it tells a closed folder that
  // holds something (negative) from an open or an empty one.
  static std::vector<std::string> shown(const TreeLines& lines) {
    std::vector<std::string> texts;
    for (std::size_t p = 1; p <= lines.entries().count(); ++p) {
      texts.push_back(std::to_string(lines.entries().at(p).level) + " " +
                      platform::decodeFieldText(lines.entries().at(p).display).toStdString());
    }
    return texts;
  }
};

TEST_F(TreeSnapshotTest, GroupsBookmarksUnderTheirFoldersInEitherOrder) {
  TreeSnapshot snapshot;
  ASSERT_TRUE(snapshot.read(repository()).ok());
  // Two folders were seeded; the third is Unfiled, which the snapshot counts as a folder of its
  // own.
  ASSERT_EQ(snapshot.folders().size(), 3u);
  ASSERT_EQ(snapshot.topFolders().size(), 3u);
  const auto nameOf = [&](std::size_t n) {
    return snapshot.folders()[snapshot.topFolders()[n]].name;
  };
  // Sorted by name although Work was stored first, with Unfiled kept at the end: by name alone it
  // would stand before Work.
  EXPECT_EQ(nameOf(0), "Home");
  EXPECT_EQ(nameOf(1), "Work");
  EXPECT_EQ(nameOf(2), "Unfiled");
  const std::size_t home = snapshot.topFolders()[0];
  // The folder's name in any letter case files a bookmark there; a blank or
  // vanished one files it under Unfiled.
  EXPECT_EQ(titlesOf(snapshot, home), (std::vector<std::string>{"zeta", "Ärzte", "Beta"}));
  EXPECT_EQ(titlesOf(snapshot, snapshot.unfiled()), (std::vector<std::string>{"Loose", "Stray"}));
  // By title in the user's language: Ärzte with A, before Beta.
  snapshot.order(true);
  EXPECT_EQ(titlesOf(snapshot, home), (std::vector<std::string>{"Ärzte", "Beta", "zeta"}));
  // Going back to the stored order works without another read, so ordering by title must not lose
  // the order the bookmarks were read in.
  snapshot.order(false);
  EXPECT_EQ(titlesOf(snapshot, home), (std::vector<std::string>{"zeta", "Ärzte", "Beta"}));

  const TreeSnapshot::Folder& work = snapshot.folders()[snapshot.topFolders()[1]];
  // The lookup turns an id into an index. The id for "no folder" gives Unfiled, and an unknown id
  // gives folders().size(), one past the last, so a caller has to check the result before indexing
  // with it.
  EXPECT_EQ(snapshot.folderWithId(work.id), snapshot.topFolders()[1]);
  EXPECT_EQ(snapshot.folderWithId(repository::kNoFolder), snapshot.unfiled());
  EXPECT_EQ(snapshot.folderWithId(9999), snapshot.folders().size());
}

TEST_F(TreeSnapshotTest, NestsFoldersAndFindsEverythingBelowAFolderByItsName) {
  repository::BookmarkRepository& repo = repository();
  // Only Work and Home are seeded, so this call has to create all three levels; its value is the
  // id of the last one, Paris. The next call then finds Europe already there.
  const auto travel = repo.folderAtPath({"Travel", "Europe", "Paris"});
  ASSERT_TRUE(travel.ok());
  const auto europe = repo.folderAtPath({"Travel", "Europe"});
  repository::Bookmark louvre;
  // The title has 61 characters and is expected in full in the lines below, so cutting it at 35
  // would fail the test.
  louvre.title = QStringLiteral("Louvre museum, the whole title of it, longer than thirty-five");
  louvre.address = QStringLiteral("https://louvre.example/");
  louvre.folder = *travel.value;
  ASSERT_TRUE(repo.addBookmark(louvre).ok());
  repository::Bookmark rome;
  rome.title = QStringLiteral("Roma");
  rome.address = QStringLiteral("https://roma.example/");
  rome.folder = *europe.value;
  ASSERT_TRUE(repo.addBookmark(rome).ok());

  TreeSnapshot snapshot;
  ASSERT_TRUE(snapshot.read(repo).ok());
  const std::size_t paris = snapshot.folderWithId(*travel.value);
  // An id that is not found comes back as the folder count, so this stops the test before the
  // index is used.
  ASSERT_LT(paris, snapshot.folders().size());
  EXPECT_EQ(snapshot.folders()[paris].depth, 3u);
  EXPECT_EQ(platform::decodeFieldText(snapshot.folders()[paris].path).toStdString(),
            "Travel › Europe › Paris");

  TreeLines lines;
  const std::string title = louvre.title.toStdString();
  // A name on the path finds everything below it, shown open down to it.
  for (const char* word : {"europe", "TRAVEL", "paris"}) {
    SCOPED_TRACE(word);
    // The match flags come from the snapshot and the lines keep only what they mark. Roma lies
    // directly in Europe, so "europe" and "TRAVEL" find it and "paris" does not. Paris comes
    // before Roma at level 3 because a folder's inner folders are listed ahead of its bookmarks.
    lines.fill(snapshot, snapshot.matches(FindWords(word)));
    std::vector<std::string> expected = {"0 " + std::string(kTreeHint), "1 Travel", "2 Europe",
                                         "3 Paris", "4 " + title};
    if (std::string(word) != "paris") expected.push_back("3 Roma");
    EXPECT_EQ(shown(lines), expected);
  }
  EXPECT_EQ(lines.loadedEntries().count(), 0u);
  // Without a find the folders are closed, Travel among the others by name.
  lines.fill(snapshot, {});
  // Work has a positive level although it is not open: it is empty, so there is nothing to expand.
  // Home, Travel and Unfiled hold something and are closed, hence -1.
  EXPECT_EQ(shown(lines), (std::vector<std::string>{"0 " + std::string(kTreeHint), "-1 Home",
                                                    "-1 Travel", "1 Work", "-1 Unfiled"}));
  // Opened by hand, one level at a time.
  ASSERT_TRUE(lines.expand(3, true));
  lines.insertChildren(3, snapshot,
                       snapshot.folders()[paris].parent == snapshot.none()
                           ? paris
                           : snapshot.folders()[snapshot.folders()[paris].parent].parent,
                       {});
  EXPECT_EQ(shown(lines),
            (std::vector<std::string>{"0 " + std::string(kTreeHint), "-1 Home", "1 Travel",
                                      "-2 Europe", "1 Work", "-1 Unfiled"}));
  // Only the folder opened by hand counts as loaded; the folders a find showed open left the count
  // at 0.
  EXPECT_EQ(lines.loadedEntries().count(), 1u);
}

TEST_F(TreeSnapshotTest, AFailedReadLeavesItEmpty) {
  repository::BookmarkRepository& repo = repository();
  // Closing the table underneath the repository is what makes the read fail.
  store::Close(data::bookmarkTable);
  TreeSnapshot snapshot;
  EXPECT_FALSE(snapshot.read(repo).ok());
  EXPECT_TRUE(snapshot.empty());
  // Opened again so that TearDown closes the tables in the state SetUp left them.
  store::Open(data::bookmarkTable, data::kTableOpenMode);
  ASSERT_EQ(lastError(), 0);
}

// Catching up in memory: a snapshot read before a change, with the change
// applied, shows, orders and finds as a snapshot read after it.
class TreeSnapshotApplyTest : public AppTreeTest {
 public:
  void SetUp() override {
    AppTreeTest::SetUp();
    openTables();
    repository::BookmarkRepository& repo = repository();
    home_ = *repo.folderAtPath({"Home"}).value;
    work_ = *repo.folderAtPath({"Work"}).value;
    // Creating this path also creates Travel, so the next call only looks up its id. The bookmarks
    // in Home are added as zeta, Alpha, Mid, which is not their title order, so a snapshot that
    // mixes up the two orders is caught.
    europe_ = *repo.folderAtPath({"Travel", "Europe"}).value;
    travel_ = *repo.folderAtPath({"Travel"}).value;
    zeta_ = add("zeta", home_, "https://zeta.example/");
    alpha_ = add("Alpha", home_, "https://alpha.example/", "first notes");
    mid_ = add("Mid", home_, "https://mid.example/");
    report_ = add("Report", work_, "https://report.example/");
    paris_ = add("Paris", europe_, "https://paris.example/");
    loose_ = add("Loose", repository::kNoFolder, "https://loose.example/");
  }
  void TearDown() override {
    closeTables();
    AppTreeTest::TearDown();
  }

  // The next case on data files made anew.
  void restart() {
    // Called in the middle of a test, once for each case. The tables are closed before their files
    // are removed, and SetUp fills the ids in again, so an id kept from before the call must not
    // be used after it. The test framework's own TearDown then matches the last SetUp.
    TearDown();
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      std::filesystem::remove_all(entry.path());
    }
    SetUp();
  }

  repository::BookmarkId add(const char* title, repository::FolderId folder, const char* address,
                             const char* notes = "") {
    repository::Bookmark b;
    b.title = QString::fromUtf8(title);
    b.address = QString::fromUtf8(address);
    b.notes = QString::fromUtf8(notes);
    b.folder = folder;
    const auto added = repository().addBookmark(b);
    // A failed add is recorded and the test goes on with id 0; an ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(added.ok()) << title;
    return added.ok() ? *added.value : 0;
  }

  // Loads everything to get one whole bookmark. An update takes all the values, so a case starts
  // from these and alters only the fields it is about.
  repository::Bookmark valuesOf(repository::BookmarkId id) {
    const repository::Snapshot now = *repository().load().value;
    for (const repository::Bookmark& b : now.bookmarks) {
      if (b.id == id) return b;
    }
    ADD_FAILURE() << "no bookmark " << id;
    return {};
  }

  // What a change log would hand out for these ids: the whole values as a
  // read gives them now.
  struct Touched {
    // The defaults let a case name only the lists it needs, by position: changed bookmarks,
    // deleted bookmarks, changed folders, deleted folders. Touched({}, {}, {id}) is thus a changed
    // folder.
    Touched(std::vector<repository::BookmarkId> changed = {},
            std::vector<repository::BookmarkId> gone = {},
            std::vector<repository::FolderId> changedFolders = {},
            std::vector<repository::FolderId> goneFolders = {})
        : bookmarks(std::move(changed)),
          deletedBookmarks(std::move(gone)),
          folders(std::move(changedFolders)),
          deletedFolders(std::move(goneFolders)) {}
    std::vector<repository::BookmarkId> bookmarks;
    std::vector<repository::BookmarkId> deletedBookmarks;
    std::vector<repository::FolderId> folders;
    std::vector<repository::FolderId> deletedFolders;
  };
  repository::SnapshotChanges changesOf(const Touched& touched) {
    // Has to run after the change, since the values come from this load. They are listed in the
    // order the load gives them, not the order of the ids in the argument, and a changed id that
    // no longer exists is silently left out.
    const repository::Snapshot now = *repository().load().value;
    repository::SnapshotChanges changes;
    for (const repository::Bookmark& b : now.bookmarks) {
      if (std::count(touched.bookmarks.begin(), touched.bookmarks.end(), b.id) != 0) {
        changes.bookmarks.push_back(b);
      }
    }
    for (const repository::Folder& f : now.folders) {
      if (std::count(touched.folders.begin(), touched.folders.end(), f.id) != 0) {
        changes.folders.push_back(f);
      }
    }
    changes.deletedBookmarks = touched.deletedBookmarks;
    changes.deletedFolders = touched.deletedFolders;
    // The stamp comes from the same load as the values, so the snapshot that takes these changes
    // ends up at the state they describe.
    changes.stamp = now.stamp;
    return changes;
  }

  static std::string text(std::string_view field) {
    return platform::decodeFieldText(field).toStdString();
  }

  // Everything the tree shows and finds, folder by folder in the order shown.
  static std::vector<std::string> described(TreeSnapshot& snapshot) {
    std::vector<std::string> lines;
    // A std::function because it calls itself for the inner folders. The output holds ids, depths
    // and texts but no indexes, so two snapshots that number their folders and bookmarks
    // differently can still compare equal.
    const std::function<void(std::uint32_t)> folder = [&](std::uint32_t f) {
      const TreeSnapshot::Folder& node = snapshot.folders()[f];
      lines.push_back(std::to_string(node.depth) + " " + text(node.path) + " (" +
                      std::to_string(snapshot.bookmarksWithin(f)) + ")");
      for (const std::uint32_t inner : node.folders) folder(inner);
      for (const std::uint32_t n : node.bookmarks) {
        const TreeSnapshot::Bookmark& b = snapshot.bookmarks()[n];
        const repository::Bookmark values = snapshot.valuesOf(b);
        lines.push_back("  " + std::to_string(b.id) + " " + text(snapshot.titleOf(b)) + " | " +
                        text(snapshot.addressOf(b)) + " | " + text(snapshot.notesOf(b)) + " | " +
                        values.tags.join(',').toStdString() + " | " + values.keyword.toStdString() +
                        " | in " + std::to_string(values.folder));
      }
    };
    for (const std::uint32_t f : snapshot.topFolders()) folder(f);
    // The words include names that exist only after certain cases, such as "omega" after the
    // retitling and "Trips" after the rename, so stale texts in the search show up. A search with
    // no result still adds its line, "find Trips:".
    for (const char* words : {"home", "europe", "omega", "zeta", "travel paris", "example",
                              "moved notes", "Trips", "Unfiled", "radio", "tips"}) {
      std::string found = std::string("find ") + words + ":";
      const std::vector<char> matches = snapshot.matches(FindWords(words));
      std::vector<repository::BookmarkId> ids;
      for (const TreeSnapshot::Bookmark& b : snapshot.bookmarks()) {
        // The match flags are looked up by the bookmark's found index, not by its position in the
        // list.
        if (matches[b.found] != 0) ids.push_back(b.id);
      }
      // Sorted because the two snapshots may hold their bookmarks in a different sequence.
      std::sort(ids.begin(), ids.end());
      // Appended in steps: GCC 12 misreads " " + temporary (-Wrestrict) at -O3.
      for (const repository::BookmarkId id : ids) {
        found += ' ';
        found += std::to_string(id);
      }
      lines.push_back(found);
    }
    return lines;
  }

  repository::FolderId home_ = 0, work_ = 0, europe_ = 0, travel_ = 0;
  repository::BookmarkId zeta_ = 0, alpha_ = 0, mid_ = 0, report_ = 0, paris_ = 0, loose_ = 0;
};

TEST_F(TreeSnapshotApplyTest, AChangeAppliedInMemoryMatchesAFreshRead) {
  using Repo = repository::BookmarkRepository;
  struct Case {
    const char* name;
    // The change gets the test as an argument, because the ids it needs are set anew by the
    // restart before each case. It alters the repository and returns the ids it touched.
    std::function<Touched(TreeSnapshotApplyTest&, Repo&)> change;
  };
  const Case cases[] = {
      {"add in a folder",
       [](TreeSnapshotApplyTest& t, Repo&) {
         return Touched({t.add("Beta", t.home_, "https://beta.example/", "moved notes")});
       }},
      {"add Unfiled",
       [](TreeSnapshotApplyTest& t, Repo&) {
         return Touched({t.add("Apple", repository::kNoFolder, "https://apple.example/")});
       }},
      {"two added, one edited",
       [](TreeSnapshotApplyTest& t, Repo& repo) {
         const auto first = t.add("Second", t.europe_, "https://second.example/");
         const auto second = t.add("First", t.europe_, "https://first.example/");
         repository::Bookmark paris = t.valuesOf(t.paris_);
         paris.title = QStringLiteral("Zürich");
         EXPECT_TRUE(repo.updateBookmark(paris).ok());
         // The ids are listed out of order on purpose; the order in which they are named must not
         // affect where the bookmarks land.
         return Touched({second, t.paris_, first});
       }},
      {"title edited so that it sorts elsewhere, tags and keyword set",
       [](TreeSnapshotApplyTest& t, Repo& repo) {
         repository::Bookmark zeta = t.valuesOf(t.zeta_);
         zeta.title = QStringLiteral("omega");
         zeta.tags = QStringList{QStringLiteral("news"), QStringLiteral("daily")};
         zeta.keyword = QStringLiteral("om");
         EXPECT_TRUE(repo.updateBookmark(zeta).ok());
         return Touched({t.zeta_});
       }},
      {"moved between folders",
       [](TreeSnapshotApplyTest& t, Repo& repo) {
         EXPECT_TRUE(repo.moveBookmark(t.alpha_, t.europe_).ok());
         EXPECT_TRUE(repo.moveBookmark(t.loose_, t.work_).ok());
         return Touched({t.alpha_, t.loose_});
       }},
      {"moved out and back: last in its folder",
       [](TreeSnapshotApplyTest& t, Repo& repo) {
         // Only the bookmark itself is reported and its folder is the same as before, yet its
         // place is not: zeta, Alpha, Mid becomes zeta, Mid, Alpha in stored order.
         EXPECT_TRUE(repo.moveBookmark(t.alpha_, t.work_).ok());
         EXPECT_TRUE(repo.moveBookmark(t.alpha_, t.home_).ok());
         return Touched({t.alpha_});
       }},
      {"added to and edited in a folder that holds a folder",
       [](TreeSnapshotApplyTest& t, Repo& repo) {
         const auto first = t.add("Travel tips", t.travel_, "https://tips.example/");
         const auto second = t.add("Atlas", t.travel_, "https://atlas.example/");
         repository::Bookmark tips = t.valuesOf(first);
         // Added and then retitled before the snapshot catches up, so it arrives as one new
         // bookmark with its final title. By title it moves behind Atlas.
         tips.title = QStringLiteral("Zagreb tips");
         EXPECT_TRUE(repo.updateBookmark(tips).ok());
         return Touched({first, second});
       }},
      {"edited into another folder",
       [](TreeSnapshotApplyTest& t, Repo& repo) {
         repository::Bookmark mid = t.valuesOf(t.mid_);
         mid.folder = repository::kNoFolder;
         mid.notes = QStringLiteral("moved notes");
         EXPECT_TRUE(repo.updateBookmark(mid).ok());
         return Touched({t.mid_});
       }},
      {"deleted",
       [](TreeSnapshotApplyTest& t, Repo& repo) {
         EXPECT_TRUE(repo.deleteBookmark(t.alpha_).ok());
         EXPECT_TRUE(repo.deleteBookmark(t.loose_).ok());
         return Touched({}, {t.alpha_, t.loose_});
       }},
      {"folder added with a bookmark in it",
       [](TreeSnapshotApplyTest& t, Repo& repo) {
         // Both the new folder and the bookmark in it are reported, but not Travel, which gains an
         // inner folder.
         const auto folder = *repo.folderAtPath({"Travel", "Asia"}).value;
         return Touched({t.add("Kyoto", folder, "https://kyoto.example/")}, {}, {folder});
       }},
      {"folder renamed: found below by its new name",
       [](TreeSnapshotApplyTest& t, Repo& repo) {
         EXPECT_TRUE(repo.renameFolder(t.travel_, QStringLiteral("Trips")).ok());
         // Only the renamed folder is reported, though the paths below it change too: "Travel ›
         // Europe" has to become "Trips › Europe", and Paris must be found by the new name.
         return Touched({}, {}, {t.travel_});
       }},
      {"folder moved into another",
       [](TreeSnapshotApplyTest& t, Repo& repo) {
         EXPECT_TRUE(repo.moveFolder(t.europe_, t.home_).ok());
         return Touched({}, {}, {t.europe_});
       }},
      {"folder deleted with what it holds",
       [](TreeSnapshotApplyTest& t, Repo& repo) {
         EXPECT_TRUE(
             repo.deleteFolder(t.travel_, repository::DeletedFolderContents::kDeleteThem).ok());
         // Everything that went with Travel is named: the inner folder Europe and the bookmark
         // Paris inside it.
         return Touched({}, {t.paris_}, {}, {t.travel_, t.europe_});
       }},
  };
  // Nine of the thirteen cases change bookmarks only, and each runs in both orders, so at least 18
  // of the 26 runs must be applied from the repository's account. Without this count, an account
  // that always said "everything" would skip those checks unnoticed.
  int appliedFromLog = 0;
  for (const bool byTitle : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (byTitle ? ", by title" : ", stored order"));
      restart();
      TreeSnapshot before;
      // The order is chosen before the read, so the read itself has to respect it.
      before.order(byTitle);
      ASSERT_TRUE(before.read(repository()).ok());
      // The same through the repository's own account of what changed.
      TreeSnapshot logged;
      logged.order(byTitle);
      ASSERT_TRUE(logged.read(repository()).ok());
      // The change runs first, as the argument, and only then are the new values loaded. Both
      // snapshots were read before this line and so are out of date from here on.
      const repository::SnapshotChanges changes = changesOf(c.change(*this, repository()));
      ASSERT_TRUE(before.apply(changes));
      EXPECT_EQ(before.stamp(), changes.stamp);
      // Asks from the stamp of the snapshot that has not caught up, which still marks the state
      // before the change.
      const auto told = repository().changesSince(logged.stamp());
      ASSERT_TRUE(told.ok());
      // Where it can tell (a folder's rename, say, may be told as
      // everything).
      const bool applied = !told.value->everything;
      if (applied) {
        ASSERT_TRUE(logged.apply(*told.value));
        ++appliedFromLog;
      }
      TreeSnapshot after;
      after.order(byTitle);
      ASSERT_TRUE(after.read(repository()).ok());
      EXPECT_EQ(described(before), described(after));
      if (applied) {
        EXPECT_EQ(described(logged), described(after));
      }
      // The other order, too, from what was applied.
      before.order(!byTitle);
      after.order(!byTitle);
      EXPECT_EQ(described(before), described(after));
    }
  }
  // Every bookmark change at least is told and applied.
  EXPECT_GE(appliedFromLog, 2 * 9);
}

// A long run of mixed changes, each caught up through the repository's own
// account, matches a fresh read after every step.
TEST_F(TreeSnapshotApplyTest, ARunOfMixedChangesStaysAsAFreshReadShowsIt) {
  repository::BookmarkRepository& repo = repository();
  std::mt19937 random(20);  // fixed: the same run every time
  const auto pick = [&](std::size_t count) {
    // The maximum avoids a remainder by zero when there is nothing to pick from; the result is
    // then 0, so callers must check for an empty list before indexing.
    return static_cast<std::size_t>(random() % std::max<std::size_t>(count, 1));
  };
  const char* const words[] = {"Radio", "alpha", "Zebra", "news", "Ärger", "10 tips", "2 tips"};
  TreeSnapshot tracked;
  ASSERT_TRUE(tracked.read(repo).ok());
  int applied = 0;
  for (int step = 0; step < 60; ++step) {
    // Loaded anew at every step, so the ids picked below still exist.
    const repository::Snapshot now = *repo.load().value;
    const auto someFolder = [&]() -> repository::FolderId {
      // One more value than there are folders: the extra one stands for Unfiled. With 4 folders, 0
      // to 3 pick a folder and 4 picks none.
      const std::size_t n = pick(now.folders.size() + 1);
      return n < now.folders.size() ? now.folders[n].id : repository::kNoFolder;
    };
    const std::string word = words[pick(std::size(words))];
    const std::size_t kind = pick(9);
    std::string what;
    // Three of the nine kinds add a bookmark, and an empty list adds one too, so the branches for
    // kinds 3 to 5 can index the bookmarks freely.
    if (kind <= 2 || now.bookmarks.empty()) {
      what = "add";
      add(word.c_str(), someFolder(), ("https://" + std::to_string(step) + ".example/").c_str());
    } else if (kind == 3) {
      what = "retitle";
      repository::Bookmark b = now.bookmarks[pick(now.bookmarks.size())];
      b.title = QString::fromUtf8(word + " " + std::to_string(step));
      EXPECT_TRUE(repo.updateBookmark(b).ok());
    } else if (kind == 4) {
      what = "move";
      EXPECT_TRUE(
          repo.moveBookmark(now.bookmarks[pick(now.bookmarks.size())].id, someFolder()).ok());
    } else if (kind == 5) {
      what = "delete";
      EXPECT_TRUE(repo.deleteBookmark(now.bookmarks[pick(now.bookmarks.size())].id).ok());
    } else if (kind == 6) {
      what = "add folder";
      repository::Folder f;
      f.name = QString::fromUtf8(word + " " + std::to_string(step));
      f.parent = someFolder();
      EXPECT_TRUE(repo.addFolder(f).ok());
    } else if (kind == 7 && !now.folders.empty()) {
      what = "move folder";
      // Into itself or below it is refused, and then nothing changed.
      (void)repo.moveFolder(now.folders[pick(now.folders.size())].id, someFolder());
    } else if (!now.folders.empty()) {
      what = "delete folder";
      EXPECT_TRUE(repo.deleteFolder(now.folders[pick(now.folders.size())].id,
                                    pick(2) == 0 ? repository::DeletedFolderContents::kDeleteThem
                                                 : repository::DeletedFolderContents::kKeepUnfiled)
                      .ok());
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
    // Switches the order at steps 10, 30 and 50 without a read, so later changes are applied to a
    // snapshot that was reordered in memory.
    if (step % 20 == 10) tracked.order(!tracked.byTitle());
    const auto told = repo.changesSince(tracked.stamp());
    ASSERT_TRUE(told.ok());
    // A refusal is allowed and is answered with a full read, which also gives the next step a
    // current stamp to ask from. The count after the loop makes sure that at least 40 of the 60
    // steps did without it.
    if (tracked.apply(*told.value)) {
      ++applied;
    } else {
      ASSERT_TRUE(tracked.read(repo).ok());
    }
    TreeSnapshot fresh;
    fresh.order(tracked.byTitle());
    ASSERT_TRUE(fresh.read(repo).ok());
    ASSERT_EQ(described(tracked), described(fresh));
  }
  EXPECT_GE(applied, 40);
}

// With no other folder at the top level, a deleted folder's bookmarks kept
// Unfiled go in at their places there, before the Unfiled ones they came
// before. (The repository's own account tells this delete as everything.)
TEST_F(TreeSnapshotApplyTest, BookmarksKeptFromADeletedFolderGoInAtTheirPlaces) {
  repository::BookmarkRepository& repo = repository();
  // Deleting Work and Travel with their contents leaves Home as the only folder beside Unfiled,
  // the situation in which the kept bookmarks can be placed.
  ASSERT_TRUE(repo.deleteFolder(work_, repository::DeletedFolderContents::kDeleteThem).ok());
  ASSERT_TRUE(repo.deleteFolder(travel_, repository::DeletedFolderContents::kDeleteThem).ok());
  TreeSnapshot before;
  ASSERT_TRUE(before.read(repo).ok());
  ASSERT_TRUE(repo.deleteFolder(home_, repository::DeletedFolderContents::kKeepUnfiled).ok());
  ASSERT_TRUE(before.apply(changesOf(Touched({zeta_, alpha_, mid_}, {}, {}, {home_}))));
  TreeSnapshot after;
  ASSERT_TRUE(after.read(repo).ok());
  const std::vector<std::string> expected = described(after);
  ASSERT_GE(expected.size(), 5u);
  EXPECT_EQ(expected[0], "1 Unfiled (4)");
  // Nine characters are two spaces, a one-digit id, a space and "Loose".
  EXPECT_EQ(expected[4].substr(0, 9), "  " + std::to_string(loose_) + " Loose");
  EXPECT_EQ(described(before), expected);
}

TEST_F(TreeSnapshotApplyTest, WhatItCannotFollowAsksForAFullRead) {
  TreeSnapshot snapshot;
  ASSERT_TRUE(snapshot.read(repository()).ok());
  repository::SnapshotChanges everything;
  everything.everything = true;
  EXPECT_FALSE(snapshot.apply(everything));
  // A deleted folder whose bookmarks the changes leave unsaid.
  repository::SnapshotChanges unsaid;
  // Home held three bookmarks, and these changes list them neither as changed nor as deleted, so
  // their new place is unknown.
  unsaid.deletedFolders.push_back(home_);
  EXPECT_FALSE(snapshot.apply(unsaid));
  // Bookmarks kept Unfiled from a deleted folder keep their places among
  // the top-level folders, which the tree does not hold.
  ASSERT_TRUE(
      repository().deleteFolder(home_, repository::DeletedFolderContents::kKeepUnfiled).ok());
  // Work and Travel are still at the top level here, which is why the same kind of change is
  // refused that succeeds when Home is the only folder left.
  EXPECT_FALSE(snapshot.apply(changesOf(Touched({zeta_, alpha_, mid_}, {}, {}, {home_}))));
  // A bookmark changed again and again leaves its old texts behind: once
  // they outweigh the rest by a megabyte a read makes room.
  TreeSnapshot edited;
  ASSERT_TRUE(edited.read(repository()).ok());
  repository::Bookmark report = valuesOf(report_);
  // From the second round on, each change leaves 100,000 characters of old notes behind, so about
  // ten rounds are needed to reach a megabyte. That gives the lower bound of 10 below; the upper
  // bound shows that the refusal does come.
  report.notes = QString(100000, QLatin1Char('n'));
  int applied = 0;
  for (; applied < 100; ++applied) {
    repository::SnapshotChanges again;
    again.bookmarks.push_back(report);
    // The repository is not touched in this loop, so the snapshot's own stamp is passed back
    // unchanged.
    again.stamp = edited.stamp();
    if (!edited.apply(again)) break;
  }
  EXPECT_GE(applied, 10);
  EXPECT_LT(applied, 100);
  // Nothing read yet: nothing to bring up to date.
  TreeSnapshot empty;
  EXPECT_FALSE(empty.apply(repository::SnapshotChanges{}));
}

}  // namespace
}  // namespace vellico::app::testing
