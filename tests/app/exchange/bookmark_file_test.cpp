// Reading each format from small files of the shapes browsers write.
#include "app/exchange/bookmark_file.h"

#include <gtest/gtest.h>

#include "tests/app/exchange/exchange_fixture.h"

namespace vellico::app {
namespace {

using testing::fixture;
using testing::u8;

struct Seen {
  QString folder;
  QString title;
  QString address;
  QString description;
  QStringList tags;
};

BookmarkFile read(const char* name) {
  BookmarkFileReading reading = parseBookmarkFile(fixture(name));
  EXPECT_TRUE(reading.file.has_value()) << name << ": " << reading.error.toStdString();
  return reading.file.value_or(BookmarkFile{});
}

void expectBookmarks(const BookmarkFile& file, const std::vector<Seen>& expected) {
  ASSERT_EQ(file.bookmarks.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ReadBookmark& b = file.bookmarks[i];
    const Seen& e = expected[i];
    EXPECT_EQ(b.folder, e.folder) << i;
    EXPECT_EQ(b.title, e.title) << i;
    EXPECT_EQ(b.address, e.address) << i;
    EXPECT_EQ(b.description, e.description) << i;
    EXPECT_EQ(b.tags, e.tags) << i;
  }
}

TEST(BookmarkFileTest, ReadsFirefoxHtmlWithNestedFoldersEntitiesAndScripts) {
  const BookmarkFile file = read("firefox.html");
  EXPECT_EQ(file.format, BookmarkFileFormat::kNetscapeHtml);
  expectBookmarks(
      file, {
                {"", "Start & more", "https://www.example.org/start", "", {}},
                {u8("Новости"),
                 u8("Главная страница — мир"),
                 u8("https://новости.example/главная?тема=мир"),
                 u8("Ежедневные новости <без рекламы>"),
                 {u8("мир"), "news"}},
                {u8("Новости"), u8("日本のニュース 🗞️"), "https://example.jp/", "", {}},
                {"Deeper \"folder\"", "Deep one", "https://deep.example/", "", {}},
                {"Bookmarks Toolbar", "Start again", "https://www.example.org/start", "", {}},
                {"Bookmarks Toolbar", "Start twice", "https://www.example.org/start", "", {}},
                {"Bookmarks Toolbar", "", "https://empty.example/", "", {}},
                {"Bookmarks Toolbar",
                 u8("مرحبا بالعالم and Ελληνικά"),
                 "https://arabic.example/",
                 "Two scripts, one line's worth",
                 {}},
                {"Other Bookmarks", "Other one", "https://other.example/", "", {}},
            });
  // A folder that holds only folders is a container; an empty one is kept.
  EXPECT_EQ(file.folders, (QStringList{u8("Новости"), "Deeper \"folder\"", "Bookmarks Toolbar",
                                       "Empty folder", "Other Bookmarks"}));
  EXPECT_EQ(file.skipped.separators, 1);
  EXPECT_EQ(file.skipped.placeQueries, 1);
  EXPECT_EQ(file.skipped.scripts, 1);
  EXPECT_EQ(file.skipped.dataAddresses, 1);
}

TEST(BookmarkFileTest, ReadsChromiumHtmlWithBookmarksOutsideAnyFolder) {
  const BookmarkFile file = read("chromium.html");
  expectBookmarks(file,
                  {
                      {"Bookmarks bar", "News", "https://news.example/", "", {}},
                      {"news", "News again, lower-case folder", "https://news.example/", "", {}},
                      {"news", "World", "https://news.example/world", "", {}},
                      {"A folder name far longer than twenty characters",
                       "A title that is much longer than the thirty-five characters a "
                       "title can hold",
                       "https://long.example/",
                       "",
                       {}},
                      {"", "Outside every folder", "https://loose.example/", "", {}},
                  });
}

TEST(BookmarkFileTest, ReadsAFileWithMissingEndTagsAsBrowsersDo) {
  const BookmarkFile file = read("missing_end_tags.html");
  expectBookmarks(file, {
                            {"Work", "One", "https://one.example/", "About one", {}},
                            {"Work", "Two", "https://two.example/", "", {}},
                            {"Home", "Three", "https://three.example/", "", {}},
                        });
}

TEST(BookmarkFileTest, ReadsFirefoxJsonBackup) {
  const BookmarkFile file = read("firefox.json");
  EXPECT_EQ(file.format, BookmarkFileFormat::kFirefoxJson);
  expectBookmarks(file, {
                            {"Mozilla",
                             "Get Help",
                             "https://support.example/help",
                             "Where to ask",
                             {"help", "support"}},
                            {"Mozilla", u8("Ünïcödé 中文 😀"), u8("https://例え.jp/パス"), "", {}},
                            {"Bookmarks Menu", "In the menu", "https://menu.example/", "", {}},
                            {"Bookmarks Toolbar", "", "https://untitled.example/", "", {}},
                        });
  // The tag folders are not read as folders; empty roots are empty folders.
  EXPECT_EQ(file.folders, (QStringList{"Bookmarks Menu", "Mozilla", "Bookmarks Toolbar",
                                       "Other Bookmarks", "Mobile Bookmarks"}));
  EXPECT_EQ(file.skipped.separators, 1);
  EXPECT_EQ(file.skipped.placeQueries, 1);
}

TEST(BookmarkFileTest, ReadsChromiumBookmarksFile) {
  const BookmarkFile file = read("Bookmarks");
  EXPECT_EQ(file.format, BookmarkFileFormat::kChromiumJson);
  expectBookmarks(file, {
                            {"Bookmarks bar",
                             u8("Κείμενο & \"quotes\""),
                             u8("https://greek.example/κείμενο"),
                             "",
                             {}},
                            {"Reading", "Inside", "https://inside.example/", "", {}},
                            {"Reading", "Inside", "https://inside.example/", "", {}},
                            {"Other bookmarks", "Other", "https://other.example/", "", {}},
                        });
  EXPECT_EQ(file.folders,
            (QStringList{"Bookmarks bar", "Reading", "Other bookmarks", "Mobile bookmarks"}));
}

TEST(BookmarkFileTest, RefusesDamagedTruncatedAndForeignFilesSayingWhy) {
  struct Case {
    QByteArray content;
    const char* says;
  };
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

TEST(BookmarkFileTest, NoTruncatedFileOfAnyFormatReadsAnything) {
  for (const char* name :
       {"firefox.html", "chromium.html", "missing_end_tags.html", "firefox.json", "Bookmarks"}) {
    SCOPED_TRACE(name);
    const QByteArray whole = fixture(name);
    ASSERT_TRUE(parseBookmarkFile(whole).file.has_value());
    // HTML is whole once its last list's end tag is written, JSON once its
    // last brace is.
    const qsizetype end =
        whole.startsWith('{') ? whole.trimmed().size() : whole.lastIndexOf("</DL>") + 5;
    int accepted = 0;
    for (qsizetype cut = 1; cut < end; ++cut) {
      if (parseBookmarkFile(whole.left(cut)).file.has_value()) {
        ++accepted;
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
  utf16 += "\xFF\xFE";
  utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  QByteArray ansi =
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p><DT><H3>Caf\xE9</H3><DL><p>"
      "<DT><A HREF=\"https://cafe.example/\">\x93Quoted\x94</A></DL><p></DL><p>\n";
  const BookmarkFileReading fromUtf16 = parseBookmarkFile(utf16);
  ASSERT_TRUE(fromUtf16.file) << fromUtf16.error.toStdString();
  EXPECT_EQ(fromUtf16.file->bookmarks.size(), 5u);
  const BookmarkFileReading withBom = parseBookmarkFile("\xEF\xBB\xBF" + utf8);
  ASSERT_TRUE(withBom.file) << withBom.error.toStdString();
  EXPECT_EQ(withBom.file->bookmarks.size(), 5u);
  const BookmarkFileReading fromAnsi = parseBookmarkFile(ansi);
  ASSERT_TRUE(fromAnsi.file) << fromAnsi.error.toStdString();
  ASSERT_EQ(fromAnsi.file->bookmarks.size(), 1u);
  EXPECT_EQ(fromAnsi.file->bookmarks[0].folder, u8("Café"));
  EXPECT_EQ(fromAnsi.file->bookmarks[0].title, u8("“Quoted”"));
}

TEST(BookmarkFileTest, NamesTheFileItCannotRead) {
  const BookmarkFileReading reading =
      readBookmarkFile(QStringLiteral("/nonexistent/bookmarks.html"));
  EXPECT_FALSE(reading.file);
  EXPECT_TRUE(reading.error.startsWith(QLatin1String("/nonexistent/bookmarks.html: ")))
      << reading.error.toStdString();
}

}  // namespace
}  // namespace vellico::app
