// The snapshot the tree's lines come from, read from seeded tables, and the
// lines built from it without a window.
#include "app/windows/tree_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/windows/tree_lines.h"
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
    addBookmark({"Alpha", "HOME", "https://alpha.example/", ""});
    addBookmark({"Stray", "Gone", "https://stray.example/", ""});
  }
  void TearDown() override {
    closeTables();
    AppTreeTest::TearDown();
  }

  std::vector<std::string> titlesOf(const TreeSnapshot& snapshot, std::size_t folder) {
    std::vector<std::string> titles;
    for (const std::uint32_t n : snapshot.folders()[folder].bookmarks) {
      titles.emplace_back(snapshot.titleOf(snapshot.bookmarks()[n]));
    }
    return titles;
  }
};

TEST_F(TreeSnapshotTest, GroupsBookmarksUnderTheirFoldersInEitherOrder) {
  TreeSnapshot snapshot;
  ASSERT_TRUE(snapshot.read());
  ASSERT_EQ(snapshot.folders().size(), 3u);
  EXPECT_EQ(snapshot.folders()[0].name, "Home");
  EXPECT_EQ(snapshot.folders()[1].name, "Work");
  EXPECT_EQ(snapshot.folders()[2].name, "Unfiled");
  EXPECT_EQ(snapshot.unfiled(), 2u);
  // The folder's name in any letter case files a bookmark there; a blank or
  // vanished one files it under Unfiled.
  EXPECT_EQ(titlesOf(snapshot, 0), (std::vector<std::string>{"zeta", "Alpha"}));
  EXPECT_EQ(titlesOf(snapshot, 2), (std::vector<std::string>{"Loose", "Stray"}));
  snapshot.order(true);
  EXPECT_EQ(titlesOf(snapshot, 0), (std::vector<std::string>{"Alpha", "zeta"}));
  snapshot.order(false);
  EXPECT_EQ(titlesOf(snapshot, 0), (std::vector<std::string>{"zeta", "Alpha"}));

  const TreeSnapshot::Bookmark& loose = snapshot.bookmarks()[snapshot.folders()[2].bookmarks[0]];
  EXPECT_EQ(snapshot.folderOfBookmark(loose.position), 2u);
  EXPECT_EQ(snapshot.folderAt(snapshot.folders()[1].position), 1u);
  EXPECT_EQ(snapshot.folderAt(""), 2u);
  EXPECT_EQ(snapshot.folderAt("no such position"), snapshot.folders().size());
}

TEST_F(TreeSnapshotTest, LinesShowFoldersAndOnlyTheMatchesWhileFinding) {
  TreeSnapshot snapshot;
  ASSERT_TRUE(snapshot.read());
  TreeLines lines;
  lines.fill(snapshot, {});
  std::vector<std::string> shown;
  for (std::size_t p = 1; p <= lines.entries().count(); ++p) {
    shown.push_back(std::to_string(lines.entries().at(p).level) + " " +
                    lines.entries().at(p).display);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"0 " + std::string(kTreeHint), "-1 Home", "1 Work",
                                             "-1 Unfiled"}));

  lines.fill(snapshot, snapshot.matches(FindWords("RADIO")));
  shown.clear();
  for (std::size_t p = 1; p <= lines.entries().count(); ++p) {
    shown.push_back(std::to_string(lines.entries().at(p).level) + " " +
                    lines.entries().at(p).display);
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{"0 " + std::string(kTreeHint), "1 Unfiled", "2 Loose"}));
  // Expanded by the find, not remembered.
  EXPECT_EQ(lines.loadedEntries().count(), 0u);
}

TEST_F(TreeSnapshotTest, AFailedReadLeavesItEmpty) {
  store::Close(data::bookmarkTable);
  TreeSnapshot snapshot;
  EXPECT_FALSE(snapshot.read());
  EXPECT_TRUE(snapshot.empty());
  store::Open(data::bookmarkTable, data::kTableOpenMode);
  ASSERT_EQ(lastError(), 0);
}

}  // namespace
}  // namespace vellico::app::testing
