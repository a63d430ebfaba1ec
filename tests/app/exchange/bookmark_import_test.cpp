// Importing read files into the tables: folders merge, duplicates are
// skipped, texts are kept whole (and cut as their fields demand in the
// specified tables), and a file that cannot be
// read or a store that refuses leaves the data files exactly as they were.
#include "app/exchange/bookmark_import.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/app/exchange/exchange_fixture.h"

namespace vellico::app {
namespace {

using testing::fixture;
using testing::fixturePath;
using testing::Row;
using testing::u8;

// Runs bookmark imports against real table files in the fixture's folder and checks both the
// counts returned and what the tables hold afterwards. Input comes either from a file read by
// importBookmarkFile or from a list built with flatFile and handed to importBookmarks, which
// bypasses the parsers. Results are read back in two forms: rows() gives the texts whole,
// storedRows() gives them as cut to the specified table's fields. The failure tests compare the
// raw bytes of the data files taken before and after the attempt. Tables open at the start of a
// test keep what each import adds, so the order of imports within a test matters.
class BookmarkImportTest : public testing::ExchangeTest {
 protected:
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so
  // need a void function. After a failed import the test therefore carries on with the counts it
  // got, and the later checks may fail too.
  ImportCounts importFixture(const char* name) {
    const ImportOutcome outcome = importBookmarkFile(fixturePath(name));
    EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
    return outcome.counts;
  }
};

TEST_F(BookmarkImportTest, ImportsFirefoxHtmlKeepingEveryCharacter) {
  const ImportCounts counts = importFixture("firefox.html");
  // With the one duplicate below, these make the file's 9 bookmarks; the entries skipped by kind
  // are counted apart from them.
  EXPECT_EQ(counts.added, 8);
  EXPECT_EQ(counts.foldersAdded, 5);
  EXPECT_EQ(counts.alreadyThere, 1);  // "Start twice": the same address in the same folder
  EXPECT_EQ(counts.skipped.separators, 1);
  EXPECT_EQ(counts.skipped.placeQueries, 1);
  EXPECT_EQ(counts.skipped.scripts, 1);
  EXPECT_EQ(counts.skipped.dataAddresses, 1);
  // Cut: the Cyrillic folder name, three titles.

  // Each Cyrillic letter takes 8 of the folder name's 20 bytes; no folder
  // stands for the bookmarks outside every folder.
  const QString news = u8("Но");
  // A reference's '&' sorts before the letters.
  EXPECT_EQ(folders(), (std::vector<QString>{news, "Bookmarks Toolbar", "Deeper \"folder\"",
                                             "Empty folder", "Other Bookmarks"}));
  // Whole, in the tree's order; tags are kept apart from the notes.
  const std::vector<Row> expected = {
      {u8("Новости"), u8("Главная страница — мир"),
       "https://xn--b1amnebsh.example/%D0%B3%D0%BB%D0%B0%D0%B2%D0%BD%D0%B0%D1%8F?"
       "%D1%82%D0%B5%D0%BC%D0%B0=%D0%BC%D0%B8%D1%80",
       u8("Ежедневные новости <без рекламы>")},
      {u8("Новости"), u8("日本のニュース 🗞️"), "https://example.jp/", ""},
      {u8("Новости / Deeper \"folder\""), "Deep one", "https://deep.example/", ""},
      {"Bookmarks Toolbar", "Start again", "https://www.example.org/start", ""},
      {"Bookmarks Toolbar", "", "https://empty.example/", ""},
      {"Bookmarks Toolbar", u8("مرحبا بالعالم and Ελληνικά"), "https://arabic.example/",
       u8("Two scripts, one line's worth")},
      {"Other Bookmarks", "Other one", "https://other.example/", ""},
      {"Unfiled", "Start & more", "https://www.example.org/start", ""},
  };
  EXPECT_EQ(rows(), expected);
  // The specified table holds them cut, as a copy that knows no more reads them.
  const std::vector<Row> stored = storedRows();
  // Stops the test here if rows are missing, since the lines below index into the vector.
  ASSERT_EQ(stored.size(), 8u);
  EXPECT_EQ(stored[1].folder, news);
  // The title field holds 35 bytes: four letters at 8 bytes take 32, and a fifth would need 40, so
  // the cut falls before it.
  EXPECT_EQ(stored[1].title, u8("Глав"));
  // The bookmark outside every folder has an empty folder field here, where rows() shows
  // "Unfiled". It also comes first in the stored order but last in rows(), so indexes from the two
  // lists don't correspond.
  EXPECT_EQ(stored[0].folder, "");
}

TEST_F(BookmarkImportTest, ImportingTheSameFileAgainAddsNothing) {
  struct Case {
    const char* file;
    int bookmarks;
  };
  // The tables are not emptied between files, so a later file's first import may meet folders and
  // bookmarks from an earlier one. That is why the first import's counts go unchecked and the
  // second is compared with a snapshot taken just before it.
  for (const Case c : {Case{"firefox.html", 9}, Case{"firefox.json", 4}, Case{"Bookmarks", 4},
                       Case{"chromium.html", 5}}) {
    importFixture(c.file);
    const std::vector<Row> before = rows();
    const std::vector<QString> foldersBefore = folders();
    const ImportCounts again = importFixture(c.file);
    EXPECT_EQ(again.added, 0) << c.file;
    EXPECT_EQ(again.foldersAdded, 0) << c.file;
    // Duplicates inside the file count again here: firefox.html first gives 8 added and 1 already
    // there, then all 9 are already there.
    EXPECT_EQ(again.alreadyThere, c.bookmarks) << c.file;
    EXPECT_EQ(rows(), before) << c.file;
    EXPECT_EQ(folders(), foldersBefore) << c.file;
  }
}

TEST_F(BookmarkImportTest, SkipsTheSameAddressWrittenAnotherWay) {
  addFolder("News");
  addBookmark({"News", "LWN", "https://LWN.net", ""});
  addBookmark({"News", "Books", u8("www.bücher.de"), ""});
  const BookmarkFile file = testing::flatFile({
      {"NEWS", "LWN again", "https://lwn.net/", "", {}},
      {"NEWS", "Books again", "https://www.xn--bcher-kva.de", "", {}},  // another scheme
      {"NEWS", "Books in ACE", "www.XN--BCHER-KVA.de/", "", {}},
      {"Other", "LWN elsewhere", "https://lwn.net/", "", {}},  // another folder
      {"Other", "Twice in the file", "HTTPS://lwn.net", "", {}},
  });
  const ImportOutcome outcome = importBookmarks(file);
  ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
  EXPECT_EQ(outcome.counts.alreadyThere, 3);
  EXPECT_EQ(outcome.counts.added, 2);
  // A match leaves the existing row alone: its title and its address keep the spelling they had,
  // and new rows appear under the existing folder's "News".
  const std::vector<Row> expected = {
      {"News", "LWN", "https://LWN.net", ""},
      {"News", "Books", u8("www.bücher.de"), ""},
      {"News", "Books again", "https://www.xn--bcher-kva.de", ""},
      {"Other", "LWN elsewhere", "https://lwn.net/", ""},
  };
  EXPECT_EQ(rows(), expected);
}

TEST_F(BookmarkImportTest, OneProfilesHtmlAndJsonGiveTheSameTables) {
  // Either order: the second file of the same profile adds nothing.
  for (const auto& [first, second] :
       {std::pair{"profile.html", "profile.json"}, std::pair{"profile.json", "profile.html"}}) {
    SCOPED_TRACE(first);
    // The tables are closed before their files are removed, because on POSIX an open handle goes
    // on using a deleted file. Without the removal the second order would find all four bookmarks
    // from the first, and the check for 4 added would fail.
    closeTables();
    for (const char* file : {"FOLDER.VDB", "VELLIC.VDB", "WHOLE.VDB"}) {
      std::filesystem::remove(folder_ / file);
    }
    openTables();
    const ImportCounts once = importFixture(first);
    EXPECT_EQ(once.added, 4);
    const std::vector<Row> before = rows();
    const ImportCounts again = importFixture(second);
    EXPECT_EQ(again.added, 0);
    // Holds only if both formats lead to the same folder names, the browser's own root folders
    // included.
    EXPECT_EQ(again.foldersAdded, 0);
    EXPECT_EQ(again.alreadyThere, 4);
    EXPECT_EQ(rows(), before);
  }
}

TEST_F(BookmarkImportTest, MergesFoldersWithThoseThereIgnoringLetterCase) {
  addFolder("bookmarks toolbar");
  addBookmark({"bookmarks toolbar", "Mine", "https://news.example/", "my own notes"});
  const ImportCounts counts = importFixture("chromium.html");
  EXPECT_EQ(counts.added, 4);
  EXPECT_EQ(counts.alreadyThere, 1);  // "News" is on the bar already
  EXPECT_EQ(counts.foldersAdded, 2);  // "news" inside the bar, the long name
  // Chromium's bar gets the toolbar's one name, which joins the one there.
  EXPECT_EQ(counts.foldersMerged, QStringList{"bookmarks toolbar"});
  // The long folder name and the long title are cut in their fields.
  EXPECT_EQ(counts.titlesCut, 1);
  EXPECT_EQ(counts.folderNamesCut, 1);
  EXPECT_EQ(counts.notesCut, 0);
  const QString report = describeImportCounts(counts);
  EXPECT_TRUE(report.contains("Folders merged by name: bookmarks toolbar\n"))
      << report.toStdString();
  // Kinds with a zero count are left out of this line, so the uncut notes don't appear; endsWith
  // also pins it as the last line of the report.
  EXPECT_TRUE(
      report.endsWith("Cut to fit the data files' fields, kept whole beside them: "
                      "1 title, 1 folder name"))
      << report.toStdString();
  // The bookmark outside every folder is Unfiled.
  EXPECT_EQ(folders(), (std::vector<QString>{"A folder name far lo", "bookmarks toolbar", "news"}));
  // The match on "News" keeps the user's title and notes. The same address inside the nested
  // "news" folder is a separate bookmark, because duplicates are judged by folder as well as
  // address.
  const std::vector<Row> expected = {
      {"bookmarks toolbar", "Mine", "https://news.example/", "my own notes"},
      {"bookmarks toolbar / news", "News again, lower-case folder", "https://news.example/", ""},
      {"bookmarks toolbar / news", "World", "https://news.example/world", ""},
      {"bookmarks toolbar / A folder name far longer than twenty characters",
       "A title that is much longer than the thirty-five characters a title can hold",
       "https://long.example/", ""},
      {"Unfiled", "Outside every folder", "https://loose.example/", ""},
  };
  EXPECT_EQ(rows(), expected);
}

TEST_F(BookmarkImportTest, SkipsAndReportsAddressesTooLongOnceStored) {
  // The prefix is 20 bytes, so 1480 letters reach exactly the limit of 1500 and the next address
  // passes it by one. The Cyrillic one is 520 characters long but encodes to 20 + 1200 + 300 =
  // 1520 bytes, which shows that the limit applies to the encoded form.
  const QString fits = "https://example.com/" + QString(1480, 'a');
  const QString asciiTooLong = "https://example.com/" + QString(1481, 'a');
  // 200 Cyrillic letters take 1200 bytes once percent-encoded.
  const QString grows = "https://example.com/" + QString(200, QChar(0x0436)) + QString(300, 'b');
  const BookmarkFile file = testing::flatFile({{"Long", "fits", fits, "", {}},
                                               {"Long", "too long", asciiTooLong, "", {}},
                                               {"Long", "", grows, "", {}}});
  const ImportOutcome outcome = importBookmarks(file);
  ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
  EXPECT_EQ(outcome.counts.added, 1);
  EXPECT_EQ(outcome.counts.addressTooLong, 2);
  // A refused bookmark is named by its title, or, when it has none, by the first 80 characters of
  // its address.
  EXPECT_EQ(outcome.counts.tooLong, (QStringList{"too long", grows.left(80)}));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].address, fits);
  const QString report = describeImportCounts(outcome.counts);
  EXPECT_TRUE(report.contains(QLatin1String("2 addresses longer than 1500 bytes")))
      << report.toStdString();
  EXPECT_TRUE(report.contains(QLatin1String("Too long to store: too long; https://example.com/")))
      << report.toStdString();
}

TEST_F(BookmarkImportTest, KeepsLongNotesWholeAndCutsTheStoredOnesAtAWholeCharacter) {
  const QString description = QString(4990, 'n') + u8("жж");
  const BookmarkFile file =
      testing::flatFile({{"", "t", "https://notes.example/", description, {"a", "b"}}});
  const ImportOutcome outcome = importBookmarks(file);
  ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
  // The tags passed in beside the description must not turn up in the notes.
  EXPECT_EQ(rows().at(0).notes, description);
  // 4990 letters and one reference of eight bytes fit the field; the rest does not.
  EXPECT_EQ(storedRows().at(0).notes, QString(4990, 'n') + u8("ж"));
}

TEST_F(BookmarkImportTest, DescribesTheCountsForTheUser) {
  ImportCounts counts;
  counts.added = 1;
  counts.foldersAdded = 2;
  counts.alreadyThere = 3;
  counts.skipped.separators = 1;
  counts.skipped.scripts = 2;
  EXPECT_EQ(describeImportCounts(counts),
            "Added: 1 bookmark, 2 new folders\n"
            "Skipped as already there: 3\n"
            "Skipped by kind: 1 separator, 2 \"javascript:\" bookmarklets");
  // Eleven names are the fewest that show the shortening: ten are listed and "..." stands for the
  // rest. Without merged folders the whole line is absent, as in the text above.
  counts.foldersMerged = QStringList{"News", "Work", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
  EXPECT_EQ(describeImportCounts(counts),
            "Added: 1 bookmark, 2 new folders\n"
            "Folders merged by name: News, Work, 3, 4, 5, 6, 7, 8, 9, 10, ...\n"
            "Skipped as already there: 3\n"
            "Skipped by kind: 1 separator, 2 \"javascript:\" bookmarklets");
  counts.titlesCut = 2;
  counts.notesCut = 1;
  EXPECT_TRUE(describeImportCounts(counts).endsWith(
      "\nCut to fit the data files' fields, kept whole beside them: 2 titles, 1 note"));
  // The three basic lines stay even when nothing happened, with zeros and "none"; the merge and
  // cut lines drop out.
  EXPECT_EQ(describeImportCounts({}),
            "Added: 0 bookmarks, 0 new folders\n"
            "Skipped as already there: 0\n"
            "Skipped by kind: none");
}

TEST_F(BookmarkImportTest, ARefusedFileLeavesTheDataFilesAsTheyWere) {
  addFolder("Mine");
  addBookmark({"Mine", "kept", "https://kept.example/", ""});
  const QByteArray folderBefore = fileBytes("FOLDER.VDB");
  const QByteArray bookmarksBefore = fileBytes("VELLIC.VDB");
  // The files are tried one after another without resetting the tables, so the byte comparison
  // after the loop covers all five refusals together.
  for (const char* name : {"truncated.html", "Bookmarks.truncated", "foreign.html", "foreign.json",
                           "no-such-file.html"}) {
    const ImportOutcome outcome = importBookmarkFile(fixturePath(name));
    EXPECT_FALSE(outcome.ok) << name;
    EXPECT_TRUE(outcome.error.startsWith(fixturePath(name))) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.endsWith(QLatin1String("nothing was imported."))) << name;
  }
  // Comparing bytes rather than rows also catches a rewrite that leaves the same rows behind.
  EXPECT_EQ(fileBytes("FOLDER.VDB"), folderBefore);
  EXPECT_EQ(fileBytes("VELLIC.VDB"), bookmarksBefore);
}

TEST_F(BookmarkImportTest, WritesNothingWhenAnotherCopyHoldsTheTables) {
  addFolder("Mine");
  // The pipe orders the two processes: the parent blocks on it until the child reports whether it
  // holds the locks, so the import can't start too early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  // The child reports through the pipe because a gtest failure recorded in it would not reach the
  // parent. It leaves with _exit, so it neither returns into the test runner nor runs the
  // fixture's teardown on the shared folder.
  if (other == 0) {
    // Another copy, with files of its own opening, that holds both tables'
    // locks for longer than the wait.
    closeTables();
    // Descriptors inherited through fork share their open file descriptions with the parent;
    // opening the files afresh makes the child a separate holder.
    openTables();
    store::TableDeclaration* const tables[] = {&data::folderTable, &data::bookmarkTable};
    const char started = store::beginTransaction(1, tables) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &started, 1);
    ::sleep(4);
    ::_exit(0);
  }
  char started = 0;
  ASSERT_EQ(::read(ready[0], &started, 1), 1);
  ASSERT_EQ(started, 'y');
  // Read after the child has its locks, so anything that taking them might write is already part
  // of the baseline.
  const QByteArray folderBefore = fileBytes("FOLDER.VDB");
  const QByteArray bookmarksBefore = fileBytes("VELLIC.VDB");
  const ImportOutcome outcome = importBookmarkFile(fixturePath("chromium.html"));
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.error.startsWith(QLatin1String("The bookmark files are busy")))
      << outcome.error.toStdString();
  EXPECT_EQ(fileBytes("FOLDER.VDB"), folderBefore);
  EXPECT_EQ(fileBytes("VELLIC.VDB"), bookmarksBefore);
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // Works because the child has been killed and reaped by now, which releases its locks, and the
  // parent's own tables are still usable after the refused import.
  EXPECT_EQ(folders(), std::vector<QString>{"Mine"});
}

TEST_F(BookmarkImportTest, ReportsProgressUpToTheWholeFile) {
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  const ImportOutcome outcome = importBookmarkFile(
      fixturePath("firefox.html"),
      [&calls](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
  ASSERT_TRUE(outcome.ok);
  ASSERT_FALSE(calls.empty());
  // The total counts the duplicate too: 8 added and 1 already there make 9, so progress reaches
  // the end even when bookmarks are passed over.
  EXPECT_EQ(calls.back(), (std::pair<std::size_t, std::size_t>{9, 9}));
  // Strictly rising, so no step is reported twice, the final one included.
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_LT(calls[i - 1].first, calls[i].first);
}

}  // namespace
}  // namespace vellico::app
