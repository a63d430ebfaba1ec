// Reading each format from small files of the shapes browsers write.
#include "app/exchange/bookmark_file.h"

#include <gtest/gtest.h>

#include "tests/app/exchange/exchange_fixture.h"

namespace vellico::app {
namespace {

using testing::fixture;
using testing::u8;

using testing::folderPaths;
using testing::ReadRow;
using testing::readRows;

// Parses a fixture that the calling test expects to be valid. The function returns a value, so
// gtest's ASSERT macros, which return void, cannot be used here: a refusal is recorded with its
// reason and the test goes on with a default-constructed file.
BookmarkFile read(const char* name) {
  BookmarkFileReading reading = parseBookmarkFile(fixture(name));
  EXPECT_TRUE(reading.file.has_value()) << name << ": " << reading.error.toStdString();
  return reading.file.value_or(BookmarkFile{});
}

// The nine expected rows also fix what the reader leaves alone: three bookmarks share the address
// of "Start & more" and stay separate, and one with an empty title is kept.
TEST(BookmarkFileTest, ReadsFirefoxHtmlWithNestedFoldersEntitiesAndScripts) {
  const BookmarkFile file = read("firefox.html");
  EXPECT_EQ(file.format, BookmarkFileFormat::kNetscapeHtml);
  // The menu's entries are at the top level, as Firefox writes them.
  const std::vector<ReadRow> expected = {
      {"", "Start & more", "https://www.example.org/start", "", {}},
      {u8("Новости"),
       u8("Главная страница — мир"),
       u8("https://новости.example/главная?тема=мир"),
       u8("Ежедневные новости <без рекламы>"),
       {u8("мир"), "news"}},
      {u8("Новости"), u8("日本のニュース 🗞️"), "https://example.jp/", "", {}},
      {u8("Новости / Deeper \"folder\""), "Deep one", "https://deep.example/", "", {}},
      {"Bookmarks Toolbar", "Start again", "https://www.example.org/start", "", {}},
      {"Bookmarks Toolbar", "Start twice", "https://www.example.org/start", "", {}},
      {"Bookmarks Toolbar", "", "https://empty.example/", "", {}},
      {"Bookmarks Toolbar",
       u8("مرحبا بالعالم and Ελληνικά"),
       "https://arabic.example/",
       "Two scripts, one line's worth",
       {}},
      {"Other Bookmarks", "Other one", "https://other.example/", "", {}},
  };
  EXPECT_EQ(readRows(file), expected);
  // Every folder, in the file's order, empty ones too; the marked headings
  // are the browser's roots.
  EXPECT_EQ(folderPaths(file),
            (QStringList{u8("Новости"), u8("Новости / Deeper \"folder\""), "Bookmarks Toolbar",
                         "Empty folder", "Other Bookmarks"}));
  using repository::RootKind;
  // Indexes follow the order just checked through folderPaths: 0 is Новости, 1 the folder inside
  // it, 2 the toolbar, 3 the empty folder and 4 Other Bookmarks.
  const std::vector<repository::ImportFolder>& folders = file.batch.folders;
  EXPECT_EQ(folders[0].root, RootKind::kNone);
  EXPECT_EQ(folders[2].root, RootKind::kToolbar);
  EXPECT_EQ(folders[4].root, RootKind::kOther);
  // Folders and bookmarks share one order under their parent.
  EXPECT_EQ(file.batch.bookmarks[0].place, 0);  // "Start & more", then the place: query
  // The skipped query leaves no gap in the numbering: "Start & more" is 0, Новости 1 and the
  // toolbar 2.
  EXPECT_EQ(folders[0].place, 1);
  EXPECT_EQ(folders[2].place, 2);
  // Places start again inside a folder, while batch.bookmarks runs through the whole file: index 2
  // is the second bookmark in Новости, so its place is 1, and the nested folder after it gets 2.
  EXPECT_EQ(file.batch.bookmarks[2].place, 1);  // after the first one in Новости
  EXPECT_EQ(folders[1].place, 2);
  // Entries that make no bookmark are counted by kind, so leaving one out still shows in the
  // result.
  EXPECT_EQ(file.skipped.separators, 1);
  EXPECT_EQ(file.skipped.placeQueries, 1);
  EXPECT_EQ(file.skipped.scripts, 1);
  EXPECT_EQ(file.skipped.dataAddresses, 1);
}

// One bookmark K in one folder F, written in three formats, has to give the same dates and the
// same address. The "%s" in the address must come through literally, neither escaped nor dropped.
TEST(BookmarkFileTest, ReadsTheDatesKeywordsAndTagsOfEachFormat) {
  // The tag list has a blank after one comma and an empty entry: "a, b,,c" must be read as a, b
  // and c.
  const QByteArray html =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
      "<DT><H3 ADD_DATE=\"1700000002\" LAST_MODIFIED=\"1700000003\">F</H3>\n<DL><p>\n"
      "<DT><A HREF=\"https://k.example/%s\" ADD_DATE=\"1700000004\" "
      "LAST_MODIFIED=\"1700000005\" SHORTCUTURL=\"kw\" TAGS=\"a, b,,c\">K</A>\n"
      "<DD>Described\n"
      "</DL><p>\n</DL>\n";
  // Dates here are microseconds since 1970, so 1700000002000000 is second 1700000002. F lies in
  // the menu root, which adds no folder of its own, hence the bare path "F". The notes come from
  // the description annotation.
  const QByteArray firefox = R"({"type":"text/x-moz-place-container","root":"placesRoot",
    "children":[{"type":"text/x-moz-place-container","root":"bookmarksMenuFolder","children":[
      {"type":"text/x-moz-place-container","title":"F","dateAdded":1700000002000000,
       "lastModified":1700000003000000,"children":[
        {"type":"text/x-moz-place","title":"K","uri":"https://k.example/%s",
         "dateAdded":1700000004000000,"lastModified":1700000005000000,"keyword":"kw",
         "tags":"a,b,c","annos":[{"name":"bookmarkProperties/description","value":"Described"}]}
      ]}]}]})";
  // Chromium counts microseconds from 1601.
  const QByteArray chromium = R"({"roots":{"other":{"type":"folder","name":"Other","children":[
      {"type":"folder","name":"F","date_added":"13344473602000000",
       "date_modified":"13344473603000000","children":[
        {"type":"url","name":"K","url":"https://k.example/%s","date_added":"13344473604000000"}
      ]}]}}})";
  // The samples' dates are this second plus 2 to 5, a different offset for each field, so swapped
  // fields would show. For Chromium, 13344473602000000 microseconds are 13344473602 seconds from
  // 1601; less the 11644473600 seconds between 1601 and 1970 that gives 1700000002, which is at
  // plus 2.
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  const struct {
    const char* name;
    QByteArray content;
    QString folder;  // the path of F
    // False for Chromium, whose sample bookmark carries no change date, keyword, tags or
    // description to compare.
    bool keywordsAndTags;
  } cases[] = {
      {"HTML", html, "F", true},
      {"Firefox JSON", firefox, "F", true},
      {"Chromium", chromium, "Other Bookmarks / F", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BookmarkFileReading reading = parseBookmarkFile(c.content);
    ASSERT_TRUE(reading.file) << reading.error.toStdString();
    const repository::ImportBatch& batch = reading.file->batch;
    // Fatal, because the next line takes element 0; the same goes for the check on reading.file,
    // which is dereferenced.
    ASSERT_EQ(batch.bookmarks.size(), 1u);
    const repository::ImportBookmark& k = batch.bookmarks[0];
    EXPECT_EQ(testing::folderPath(*reading.file, k.folder), c.folder);
    // A bookmark's folder is an index into batch.folders. Following it, rather than taking element
    // 0, finds F in the Chromium case too, where the Other Bookmarks root is a folder of its own.
    // The cast holds because K lies inside a folder in all three samples.
    const repository::ImportFolder& f = batch.folders[static_cast<std::size_t>(k.folder)];
    EXPECT_EQ(f.added, at.addSecs(2));
    EXPECT_EQ(f.changed, at.addSecs(3));
    EXPECT_EQ(k.added, at.addSecs(4));
    EXPECT_EQ(k.address, "https://k.example/%s");
    if (c.keywordsAndTags) {
      EXPECT_EQ(k.changed, at.addSecs(5));
      EXPECT_EQ(k.keyword, "kw");
      EXPECT_EQ(k.tags, (QStringList{"a", "b", "c"}));
      EXPECT_EQ(k.notes, "Described");
    }
  }
}

TEST(BookmarkFileTest, OneProfilesHtmlAndJsonReadAlike) {
  // What Firefox writes of one profile, as HTML and as a JSON backup.
  const QByteArray html =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<H1>Bookmarks Menu</H1>\n<DL><p>\n"
      "<DT><A HREF=\"https://menu.example/\" TAGS=\"t\">Menu one</A>\n"
      "<DT><H3>Folder</H3>\n<DL><p>\n<DT><A HREF=\"https://in.example/\">In</A>\n</DL><p>\n"
      "<DT><H3 PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks Toolbar</H3>\n<DL><p>\n"
      "<DT><A HREF=\"https://bar.example/\" SHORTCUTURL=\"b\">Bar one</A>\n</DL><p>\n"
      "<DT><H3 UNFILED_BOOKMARKS_FOLDER=\"true\">Other Bookmarks</H3>\n<DL><p>\n"
      "<DT><A HREF=\"https://other.example/\">Other one</A>\n</DL><p>\n</DL>\n";
  // The root titles differ from the HTML headings on purpose of the comparison: "toolbar" and
  // "unfiled" must come out as Bookmarks Toolbar and Other Bookmarks, so the name follows the
  // root's kind and not its title. The tags and mobile roots are empty and must leave no folder
  // behind.
  const QByteArray json = R"({"type":"text/x-moz-place-container","root":"placesRoot","children":[
    {"type":"text/x-moz-place-container","root":"bookmarksMenuFolder","title":"menu","children":[
      {"type":"text/x-moz-place","title":"Menu one","uri":"https://menu.example/","tags":"t"},
      {"type":"text/x-moz-place-container","title":"Folder","children":[
        {"type":"text/x-moz-place","title":"In","uri":"https://in.example/"}]}]},
    {"type":"text/x-moz-place-container","root":"toolbarFolder","title":"toolbar","children":[
      {"type":"text/x-moz-place","title":"Bar one","uri":"https://bar.example/","keyword":"b"}]},
    {"type":"text/x-moz-place-container","root":"tagsFolder","title":"tags","children":[]},
    {"type":"text/x-moz-place-container","root":"unfiledBookmarksFolder","title":"unfiled",
     "children":[{"type":"text/x-moz-place","title":"Other one","uri":"https://other.example/"}]},
    {"type":"text/x-moz-place-container","root":"mobileFolder","title":"mobile","children":[]}]})";
  const BookmarkFileReading fromHtml = parseBookmarkFile(html);
  const BookmarkFileReading fromJson = parseBookmarkFile(json);
  ASSERT_TRUE(fromHtml.file) << fromHtml.error.toStdString();
  ASSERT_TRUE(fromJson.file) << fromJson.error.toStdString();
  EXPECT_EQ(readRows(*fromJson.file), readRows(*fromHtml.file));
  EXPECT_EQ(folderPaths(*fromJson.file), folderPaths(*fromHtml.file));
  // Pins one side to known paths; without it, two readings that were wrong in the same way would
  // still compare equal.
  EXPECT_EQ(folderPaths(*fromHtml.file),
            (QStringList{"Folder", "Bookmarks Toolbar", "Other Bookmarks"}));
  // Gathers what the rows and paths above do not compare: parent indexes, places, root kinds and
  // keywords. The places matter most, since the JSON nests the menu's entries one level deeper.
  // "Menu one" is 0 and "Folder" 1 in both, so the toolbar must be 2, although its root is the
  // second child in the JSON.
  const auto shape = [](const BookmarkFile& file) {
    std::vector<std::tuple<int, int, repository::RootKind>> folders;
    for (const auto& f : file.batch.folders) folders.emplace_back(f.parent, f.place, f.root);
    std::vector<std::tuple<int, int, QString>> bookmarks;
    for (const auto& b : file.batch.bookmarks) bookmarks.emplace_back(b.folder, b.place, b.keyword);
    return std::make_pair(folders, bookmarks);
  };
  EXPECT_EQ(shape(*fromJson.file), shape(*fromHtml.file));
}

// Names are kept whole however long, a folder "news" stands beside a bookmark "News" under the
// toolbar, and a bookmark outside any folder has an empty path.
TEST(BookmarkFileTest, ReadsChromiumHtmlWithBookmarksOutsideAnyFolder) {
  const BookmarkFile file = read("chromium.html");
  const std::vector<ReadRow> expected = {
      {"Bookmarks Toolbar", "News", "https://news.example/", "", {}},
      {"Bookmarks Toolbar / news",
       "News again, lower-case folder",
       "https://news.example/",
       "",
       {}},
      {"Bookmarks Toolbar / news", "World", "https://news.example/world", "", {}},
      {"Bookmarks Toolbar / A folder name far longer than twenty characters",
       "A title that is much longer than the thirty-five characters a title can hold",
       "https://long.example/",
       "",
       {}},
      {"", "Outside every folder", "https://loose.example/", "", {}},
  };
  EXPECT_EQ(readRows(file), expected);
}

TEST(BookmarkFileTest, ReadsAFileWithMissingEndTagsAsBrowsersDo) {
  const BookmarkFile file = read("missing_end_tags.html");
  // The Work list never ends, so Home is inside it, as a browser shows it.
  const std::vector<ReadRow> expected = {
      {"Work", "One", "https://one.example/", "About one", {}},
      {"Work", "Two", "https://two.example/", "", {}},
      {"Work / Home", "Three", "https://three.example/", "", {}},
  };
  EXPECT_EQ(readRows(file), expected);
}

// The rows keep the file's order, so Mozilla's bookmarks come before the one directly in the menu,
// and an untitled bookmark is kept with an empty title.
TEST(BookmarkFileTest, ReadsFirefoxJsonBackup) {
  const BookmarkFile file = read("firefox.json");
  EXPECT_EQ(file.format, BookmarkFileFormat::kFirefoxJson);
  const std::vector<ReadRow> expected = {
      {"Mozilla", "Get Help", "https://support.example/help", "Where to ask", {"help", "support"}},
      {"Mozilla", u8("Ünïcödé 中文 😀"), u8("https://例え.jp/パス"), "", {}},
      {"", "In the menu", "https://menu.example/", "", {}},
      {"Bookmarks Toolbar", "", "https://untitled.example/", "", {}},
  };
  EXPECT_EQ(readRows(file), expected);
  // The menu is the top level, as in Firefox's HTML; the tag folders are
  // not read as folders; the empty roots are not made.
  EXPECT_EQ(folderPaths(file), (QStringList{"Mozilla", "Bookmarks Toolbar"}));
  EXPECT_EQ(file.skipped.separators, 1);
  EXPECT_EQ(file.skipped.placeQueries, 1);
}

// The fixture's name has no extension and the parser gets bytes alone, so the format is recognised
// from the content. The two identical "Inside" rows are both expected: reading does not merge
// duplicates.
TEST(BookmarkFileTest, ReadsChromiumBookmarksFile) {
  const BookmarkFile file = read("Bookmarks");
  EXPECT_EQ(file.format, BookmarkFileFormat::kChromiumJson);
  const std::vector<ReadRow> expected = {
      {"Bookmarks Toolbar",
       u8("Κείμενο & \"quotes\""),
       u8("https://greek.example/κείμενο"),
       "",
       {}},
      {"Bookmarks Toolbar / Reading", "Inside", "https://inside.example/", "", {}},
      {"Bookmarks Toolbar / Reading", "Inside", "https://inside.example/", "", {}},
      {"Other Bookmarks", "Other", "https://other.example/", "", {}},
  };
  EXPECT_EQ(readRows(file), expected);
  // The same root names as from Firefox; the empty mobile root is not made.
  EXPECT_EQ(folderPaths(file),
            (QStringList{"Bookmarks Toolbar", "Bookmarks Toolbar / Reading", "Other Bookmarks"}));
}

TEST(BookmarkFileTest, RefusesDamagedTruncatedAndForeignFilesSayingWhy) {
  struct Case {
    QByteArray content;
    // A fragment of the expected message, not the whole of it, so the wording around it may
    // change.
    const char* says;
  };
  // The cases run from cut files through foreign and blank ones to JSON that parses but has the
  // wrong shape: children given as an object, or a folder without any. The mozLz40 bytes need
  // their explicit length of 10, since a plain literal would end at the embedded NUL after 7. The
  // last case opens 1200 lists to pass the limit of 1000.
  const Case cases[] = {
      {fixture("truncated.html"), "is cut short"},
      {fixture("Bookmarks.truncated"), "is damaged or cut short"},
      {fixture("firefox.json").left(700), "is damaged or cut short"},
      {fixture("foreign.html"), "not a bookmark file"},
      {fixture("foreign.json"), "neither a Firefox bookmark backup nor a Chromium"},
      {"just some words\n", "is not a bookmark file"},
      {"", "is empty"},
      {" \n\t ", "is empty"},
      {QByteArray("mozLz40\0\x10\x20", 10), "compressed Firefox backup"},
      {"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n", "no bookmark list"},
      {R"({"type":"text/x-moz-place-container","children":{"a":1}})", "is damaged"},
      {R"({"roots":{"bookmark_bar":{"type":"folder","name":"x"}}})", "is damaged"},
      {"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n" +
           QByteArray("<DL><p><DT><H3>x</H3>").repeated(1200) + "</DL>",
       "nest deeper than 1000 levels"},
  };
  for (const Case& c : cases) {
    const BookmarkFileReading reading = parseBookmarkFile(c.content);
    EXPECT_FALSE(reading.file.has_value()) << c.says;
    EXPECT_TRUE(reading.error.contains(QLatin1String(c.says)))
        << "wanted \"" << c.says << "\", got \"" << reading.error.toStdString() << "\"";
  }
}

// Cuts each fixture after every byte short of its end and expects a refusal each time, so a
// half-copied file cannot pass for a shorter list of bookmarks.
TEST(BookmarkFileTest, NoTruncatedFileOfAnyFormatReadsAnything) {
  for (const char* name :
       {"firefox.html", "chromium.html", "missing_end_tags.html", "firefox.json", "Bookmarks"}) {
    SCOPED_TRACE(name);
    const QByteArray whole = fixture(name);
    // The whole file must be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(parseBookmarkFile(whole).file.has_value());
    // HTML is whole once its last list's end tag is written, JSON once its
    // last brace is.
    const qsizetype end =
        whole.startsWith('{') ? whole.trimmed().size() : whole.lastIndexOf("</DL>") + 5;
    int accepted = 0;
    // Starts at 1, as empty input has its own case above, and stops before end, where the file
    // counts as whole. If the last "</DL>" began at byte 200, end would be 205 and the longest
    // cut, 204 bytes, would lack just the ">".
    for (qsizetype cut = 1; cut < end; ++cut) {
      if (parseBookmarkFile(whole.left(cut)).file.has_value()) {
        ++accepted;
        // Not fatal, so one run lists all the accepted cuts. The text shown starts 40 bytes before
        // the cut, or at byte 0 for earlier cuts: a cut at 100 shows bytes 60 to 99.
        ADD_FAILURE() << "accepted when cut after " << cut << " bytes: ..."
                      << whole.mid(std::max<qsizetype>(0, cut - 40), 40).toStdString();
      }
    }
    EXPECT_EQ(accepted, 0);
  }
}

TEST(BookmarkFileTest, ReadsOtherEncodingsOfTheSameFile) {
  const QByteArray utf8 = fixture("chromium.html");
  const QString text = QString::fromUtf8(utf8);
  QByteArray utf16;
  // The little-endian byte order mark. The units added next are in the host's own order, so the
  // two agree on a little-endian machine; each unit takes two bytes, hence size() * 2.
  utf16 += "\xFF\xFE";
  utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  // Windows-1252 without any mark: 0xE9 is é, and 0x93 and 0x94 are curly quotes, which Latin-1
  // would turn into control characters. A hex escape takes in all hex digits that follow, so a
  // letter from a to f straight after one would need a split literal.
  QByteArray ansi =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p><DT><H3>Caf\xE9</H3><DL><p>"
      "<DT><A HREF=\"https://cafe.example/\">\x93Quoted\x94</A></DL><p></DL><p>\n";
  const BookmarkFileReading fromUtf16 = parseBookmarkFile(utf16);
  ASSERT_TRUE(fromUtf16.file) << fromUtf16.error.toStdString();
  // Five is the number of rows the same fixture gives in the Chromium HTML test.
  EXPECT_EQ(fromUtf16.file->batch.bookmarks.size(), 5u);
  // The UTF-8 mark stands before the doctype and must not keep the format from being recognised.
  const BookmarkFileReading withBom = parseBookmarkFile("\xEF\xBB\xBF" + utf8);
  ASSERT_TRUE(withBom.file) << withBom.error.toStdString();
  EXPECT_EQ(withBom.file->batch.bookmarks.size(), 5u);
  const BookmarkFileReading fromAnsi = parseBookmarkFile(ansi);
  ASSERT_TRUE(fromAnsi.file) << fromAnsi.error.toStdString();
  ASSERT_EQ(fromAnsi.file->batch.bookmarks.size(), 1u);
  EXPECT_EQ(testing::folderPath(*fromAnsi.file, 0), u8("Café"));
  EXPECT_EQ(fromAnsi.file->batch.bookmarks[0].title, u8("“Quoted”"));
}

// Goes through readBookmarkFile, which takes a path and can therefore put it before the reason;
// the parser used in the other tests sees only content. What follows the colon is left unchecked.
TEST(BookmarkFileTest, NamesTheFileItCannotRead) {
  const BookmarkFileReading reading =
      readBookmarkFile(QStringLiteral("/nonexistent/bookmarks.html"));
  EXPECT_FALSE(reading.file);
  EXPECT_TRUE(reading.error.startsWith(QLatin1String("/nonexistent/bookmarks.html: ")))
      << reading.error.toStdString();
}

}  // namespace
}  // namespace vellico::app
