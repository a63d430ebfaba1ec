// Exporting the tables as Netscape bookmark HTML.
#include "app/exchange/bookmark_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/exchange/bookmark_file.h"
#include "tests/app/exchange/exchange_fixture.h"

namespace vellico::app {
namespace {

using testing::Row;
using testing::u8;

class BookmarkExportTest : public testing::ExchangeTest {
 protected:
  QString path(const char* name) const { return QDir::currentPath() + "/" + name; }
};

TEST_F(BookmarkExportTest, WritesFoldersAsHeadingsWithEveryTextDecodedAndEscaped) {
  addFolder(u8("Ωμ"));
  addFolder("Empty");
  addFolder("A & <B>");
  addBookmark({"A & <B>", u8("Tom & \"Jerry\" 😀"), "https://example.com/?a=1&b=\"2\"",
               "line one\nline <two>"});
  addBookmark({u8("Ωμ"), u8("Мир"), u8("https://пример.рф/"), ""});
  addBookmark({"Gone", "kept anyway", "https://orphan.example/", ""});
  addBookmark({"", "no folder", "https://loose.example/", ""});
  const ExportOutcome outcome = exportBookmarks(path("out.html"));
  ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
  EXPECT_EQ(outcome.counts.bookmarks, 4);
  // "Gone" has no record: its bookmark is Unfiled, as the tree shows it.
  EXPECT_EQ(outcome.counts.folders, 3);
  EXPECT_EQ(describeExportCounts(outcome.counts, "out.html"),
            "Exported 4 bookmarks in 3 folders to out.html");

  QFile file(path("out.html"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(file.readAll());
  // Folders that no copy placed come by name, as the tree shows them.
  EXPECT_EQ(html, u8("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                     "<!-- This is an automatically generated file.\n"
                     "     It will be read and overwritten.\n"
                     "     DO NOT EDIT! -->\n"
                     "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                     "<TITLE>Bookmarks</TITLE>\n"
                     "<H1>Bookmarks</H1>\n"
                     "<DL><p>\n"
                     "    <DT><H3>A &amp; &lt;B&gt;</H3>\n"
                     "    <DL><p>\n"
                     "        <DT><A HREF=\"https://example.com/?a=1&amp;b=&quot;2&quot;\">"
                     "Tom &amp; &quot;Jerry&quot; 😀</A>\n"
                     "        <DD>line one&#10;line &lt;two&gt;\n"
                     "    </DL><p>\n"
                     "    <DT><H3>Empty</H3>\n"
                     "    <DL><p>\n"
                     "    </DL><p>\n"
                     "    <DT><H3>Ωμ</H3>\n"
                     "    <DL><p>\n"
                     "        <DT><A HREF=\"https://xn--e1afmkfd.xn--p1ai/\">Мир</A>\n"
                     "    </DL><p>\n"
                     "    <DT><A HREF=\"https://orphan.example/\">kept anyway</A>\n"
                     "    <DT><A HREF=\"https://loose.example/\">no folder</A>\n"
                     "</DL><p>\n"));
  // And it reads back as written.
  const BookmarkFileReading reading = readBookmarkFile(path("out.html"));
  ASSERT_TRUE(reading.file) << reading.error.toStdString();
  ASSERT_EQ(reading.file->bookmarks.size(), 4u);
  EXPECT_EQ(reading.file->bookmarks[0].title, u8("Tom & \"Jerry\" 😀"));
  EXPECT_EQ(reading.file->bookmarks[0].description, "line one\nline <two>");
}

TEST_F(BookmarkExportTest, AFailedExportLeavesTheOldFileAlone) {
  addBookmark({"", "one", "https://one.example/", ""});
  {
    QFile old(path("old.html"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
  }
  std::filesystem::permissions(
      folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const ExportOutcome outcome = exportBookmarks(path("old.html"));
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  if (::geteuid() != 0) {  // root writes anyway
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.error.startsWith(path("old.html"))) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.endsWith("nothing was exported.")) << outcome.error.toStdString();
    EXPECT_EQ(fileBytes("old.html"), "old contents");
  }
  const ExportOutcome missing = exportBookmarks("/nonexistent-folder/x.html");
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.error.startsWith("/nonexistent-folder/x.html: "))
      << missing.error.toStdString();
}

}  // namespace
}  // namespace vellico::app
