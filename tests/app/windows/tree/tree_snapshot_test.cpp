// The snapshot the tree's lines come from, read through the repository from
// seeded tables, and the lines built from it without a window.
#include "app/windows/tree_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/windows/tree_lines.h"
#include "repository/field_text.h"
#include "tests/app/windows/tree/app_tree_fixture.h"

namespace vellico::app::testing {
namespace {

class TreeSnapshotTest : public AppTreeTest {
 protected:
  void SetUp() override {
    AppTreeTest::SetUp();
    openTables();
    for (const char* name : {"Work", "Home"}) addFolder(name);
    addBookmark({"zeta", "Home", "https://zeta.example/", ""});
    addBookmark({"Loose", "", "https://loose.example/", "radio"});
    addBookmark({platform::encodeFieldText(QString::fromUtf8("Ärzte")), "HOME",
                 "https://alpha.example/", ""});
    addBookmark({"Stray", "Gone", "https://stray.example/", ""});
    addBookmark({"Beta", "Home", "https://beta.example/", ""});
  }
  void TearDown() override {
    closeTables();
    AppTreeTest::TearDown();
  }

  static std::vector<std::string> titlesOf(const TreeSnapshot& snapshot, std::size_t folder) {
    std::vector<std::string> titles;
    for (const std::uint32_t n : snapshot.folders()[folder].bookmarks) {
      titles.push_back(
          platform::decodeFieldText(snapshot.titleOf(snapshot.bookmarks()[n])).toStdString());
    }
    return titles;
  }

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
  ASSERT_EQ(snapshot.folders().size(), 3u);
  ASSERT_EQ(snapshot.topFolders().size(), 3u);
  const auto nameOf = [&](std::size_t n) {
    return snapshot.folders()[snapshot.topFolders()[n]].name;
  };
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
  snapshot.order(false);
  EXPECT_EQ(titlesOf(snapshot, home), (std::vector<std::string>{"zeta", "Ärzte", "Beta"}));

  const TreeSnapshot::Folder& work = snapshot.folders()[snapshot.topFolders()[1]];
  EXPECT_EQ(snapshot.folderWithId(work.id), snapshot.topFolders()[1]);
  EXPECT_EQ(snapshot.folderWithId(repository::kNoFolder), snapshot.unfiled());
  EXPECT_EQ(snapshot.folderWithId(9999), snapshot.folders().size());
}

TEST_F(TreeSnapshotTest, NestsFoldersAndFindsEverythingBelowAFolderByItsName) {
  repository::BookmarkRepository& repo = repository();
  const auto travel = repo.folderAtPath({"Travel", "Europe", "Paris"});
  ASSERT_TRUE(travel.ok());
  const auto europe = repo.folderAtPath({"Travel", "Europe"});
  repository::Bookmark louvre;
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
  ASSERT_LT(paris, snapshot.folders().size());
  EXPECT_EQ(snapshot.folders()[paris].depth, 3u);
  EXPECT_EQ(platform::decodeFieldText(snapshot.folders()[paris].path).toStdString(),
            "Travel › Europe › Paris");

  TreeLines lines;
  const std::string title = louvre.title.toStdString();
  // A name on the path finds everything below it, shown open down to it.
  for (const char* word : {"europe", "TRAVEL", "paris"}) {
    SCOPED_TRACE(word);
    lines.fill(snapshot, snapshot.matches(FindWords(word)));
    std::vector<std::string> expected = {"0 " + std::string(kTreeHint), "1 Travel", "2 Europe",
                                         "3 Paris", "4 " + title};
    if (std::string(word) != "paris") expected.push_back("3 Roma");
    EXPECT_EQ(shown(lines), expected);
  }
  EXPECT_EQ(lines.loadedEntries().count(), 0u);
  // Without a find the folders are closed, Travel among the others by name.
  lines.fill(snapshot, {});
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
  EXPECT_EQ(lines.loadedEntries().count(), 1u);
}

TEST_F(TreeSnapshotTest, AFailedReadLeavesItEmpty) {
  repository::BookmarkRepository& repo = repository();
  store::Close(data::bookmarkTable);
  TreeSnapshot snapshot;
  EXPECT_FALSE(snapshot.read(repo).ok());
  EXPECT_TRUE(snapshot.empty());
  store::Open(data::bookmarkTable, data::kTableOpenMode);
  ASSERT_EQ(lastError(), 0);
}

}  // namespace
}  // namespace vellico::app::testing
