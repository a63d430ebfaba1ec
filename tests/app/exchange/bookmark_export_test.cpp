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
  ASSERT_EQ(reading.file->batch.bookmarks.size(), 4u);
  EXPECT_EQ(reading.file->batch.bookmarks[0].title, u8("Tom & \"Jerry\" 😀"));
  EXPECT_EQ(reading.file->batch.bookmarks[0].notes, "line one\nline <two>");
}

// A snapshot as the whole-bookmark tables hold it: nested folders, roots,
// dates, tags, keywords, notes and an address without a scheme.
repository::Snapshot wholeSnapshot() {
  using repository::RootKind;
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
  repository::Snapshot s;
  const auto folder = [&](repository::FolderId id, repository::FolderId parent, QString name,
                          RootKind root, int place) {
    repository::Folder f;
    f.id = id;
    f.parent = parent;
    f.name = std::move(name);
    f.root = root;
    f.place = place;
    f.added = at.addSecs(id);
    f.changed = at.addSecs(100 + id);
    s.folders.push_back(f);
  };
  const auto bookmark = [&](repository::FolderId in, QString title, QString address, int place) {
    repository::Bookmark b;
    b.id = static_cast<repository::BookmarkId>(s.bookmarks.size() + 1);
    b.folder = in;
    b.title = std::move(title);
    b.address = std::move(address);
    b.place = place;
    s.bookmarks.push_back(b);
    return &s.bookmarks.back();
  };
  folder(1, 0, "Bookmarks Toolbar", RootKind::kToolbar, 1);
  folder(2, 1, "Inner", RootKind::kNone, 1);
  folder(3, 0, "Other Bookmarks", RootKind::kOther, 2);
  repository::Bookmark* menu = bookmark(0, "In the menu", "https://menu.example/", 0);
  menu->added = at;
  repository::Bookmark* bar = bookmark(1, "On the bar", "www.example.com/page", 0);
  bar->tags = {"a", "b c"};
  bar->keyword = "kw";
  bar->notes = "first\nsecond";
  bar->added = at.addSecs(10);
  bar->changed = at.addSecs(11);
  bookmark(2, "Inside", "https://inner.example/", 0);
  bookmark(1, "After the folder", "mailto:someone@example.com", 2);
  bookmark(3, "Other", "https://other.example/", 0);
  return s;
}

TEST(BookmarkHtmlTest, WritesNestingOrderRootsDatesTagsKeywordsAndNotesAsBrowsersDo) {
  EXPECT_EQ(writeNetscapeHtml(wholeSnapshot()),
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
            "<!-- This is an automatically generated file.\n"
            "     It will be read and overwritten.\n"
            "     DO NOT EDIT! -->\n"
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
            "<TITLE>Bookmarks</TITLE>\n"
            "<H1>Bookmarks</H1>\n"
            "<DL><p>\n"
            "    <DT><A HREF=\"https://menu.example/\" ADD_DATE=\"1700000000\">In the menu</A>\n"
            "    <DT><H3 ADD_DATE=\"1700000001\" LAST_MODIFIED=\"1700000101\" "
            "PERSONAL_TOOLBAR_FOLDER=\"true\">Bookmarks Toolbar</H3>\n"
            "    <DL><p>\n"
            "        <DT><A HREF=\"http://www.example.com/page\" "
            "VELLICO_ADDRESS=\"www.example.com/page\" ADD_DATE=\"1700000010\" "
            "LAST_MODIFIED=\"1700000011\" SHORTCUTURL=\"kw\" TAGS=\"a,b c\">On the bar</A>\n"
            "        <DD>first&#10;second\n"
            "        <DT><H3 ADD_DATE=\"1700000002\" LAST_MODIFIED=\"1700000102\">Inner</H3>\n"
            "        <DL><p>\n"
            "            <DT><A HREF=\"https://inner.example/\">Inside</A>\n"
            "        </DL><p>\n"
            "        <DT><A HREF=\"mailto:someone@example.com\">After the folder</A>\n"
            "    </DL><p>\n"
            "    <DT><H3 ADD_DATE=\"1700000003\" LAST_MODIFIED=\"1700000103\" "
            "UNFILED_BOOKMARKS_FOLDER=\"true\">Other Bookmarks</H3>\n"
            "    <DL><p>\n"
            "        <DT><A HREF=\"https://other.example/\">Other</A>\n"
            "    </DL><p>\n"
            "</DL><p>\n");
}

TEST(BookmarkHtmlTest, WhatIsWrittenReadsBackWhole) {
  const repository::Snapshot snapshot = wholeSnapshot();
  const BookmarkFileReading reading = parseBookmarkFile(writeNetscapeHtml(snapshot));
  ASSERT_TRUE(reading.file) << reading.error.toStdString();
  const repository::ImportBatch& batch = reading.file->batch;
  ASSERT_EQ(batch.folders.size(), snapshot.folders.size());
  for (std::size_t i = 0; i < batch.folders.size(); ++i) {
    const repository::Folder& f = snapshot.folders[i];
    EXPECT_EQ(testing::folderPath(*reading.file, static_cast<int>(i)),
              snapshot.path(f.id).join(" / "));
    EXPECT_EQ(batch.folders[i].root, f.root);
    EXPECT_EQ(batch.folders[i].added, f.added);
    EXPECT_EQ(batch.folders[i].changed, f.changed);
  }
  ASSERT_EQ(batch.bookmarks.size(), snapshot.bookmarks.size());
  // The snapshot lists them in the file's order: menu, bar, inner, after, other.
  for (std::size_t i = 0; i < batch.bookmarks.size(); ++i) {
    const repository::ImportBookmark& read = batch.bookmarks[i];
    const repository::Bookmark& b = snapshot.bookmarks[i];
    SCOPED_TRACE(b.title.toStdString());
    EXPECT_EQ(read.title, b.title);
    EXPECT_EQ(read.address, b.address);  // "www.example.com/page" comes back as kept
    EXPECT_EQ(read.notes, b.notes);
    EXPECT_EQ(read.tags, b.tags);
    EXPECT_EQ(read.keyword, b.keyword);
    EXPECT_EQ(read.added, b.added);
    EXPECT_EQ(read.changed, b.changed);
    EXPECT_EQ(testing::folderPath(*reading.file, read.folder), snapshot.path(b.folder).join(" / "));
  }
}

TEST(BookmarkHtmlTest, AnAddressKeptBesideAnotherLinkIsNotTaken) {
  // Only our own prefixed form is undone; a file cannot swap the address.
  const BookmarkFileReading reading = parseBookmarkFile(
      "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
      "<DT><A HREF=\"https://real.example/\" VELLICO_ADDRESS=\"evil.example\">x</A>\n</DL>\n");
  ASSERT_TRUE(reading.file) << reading.error.toStdString();
  EXPECT_EQ(reading.file->batch.bookmarks.at(0).address, "https://real.example/");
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
