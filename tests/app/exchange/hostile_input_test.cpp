// Files made to cost without bound are refused at the cost of a pass over
// their bytes, before the HTML or JSON parser builds anything of them; files
// within the limits still read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <limits>

#include "app/exchange/bookmark_file.h"
#include "tests/support/temp_folder.h"

namespace vellico::app {
namespace {

// Opens the outermost list but does not close it; callers append the closing tag where they want
// one.
constexpr char kNetscape[] = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";

// The link carries HREF besides the numbered attributes, so `count` 255 makes 256 in all. The
// numbered names all differ, so none is a duplicate.
QByteArray attributes(int count) {
  QByteArray tag = "<DT><A HREF=\"https://a.example/\"";
  for (int i = 0; i < count; ++i) tag += " a" + QByteArray::number(i) + "=\"x\"";
  return tag + ">a</A>\n";
}

// The numbered keys come on top of `bookmark_bar`, giving `count` + 1 keys in `roots`.
QByteArray chromiumWithRootKeys(int count) {
  QByteArray json = R"({"roots":{"bookmark_bar":{"type":"folder","name":"Bar","children":[]})";
  for (int i = 0; i < count; ++i) json += ",\"k" + QByteArray::number(i) + "\":0";
  return json + "}}";
}

// Each folder adds two JSON levels, its object and its `children` array. With the outer object and
// `roots`, 300 folders nest 602 levels deep.
QByteArray nestedChromiumFolders(int depth) {
  QByteArray json = R"({"roots":{"bookmark_bar":)";
  for (int i = 0; i < depth; ++i) json += R"({"type":"folder","name":"f","children":[)";
  for (int i = 0; i < depth; ++i) json += "]}";
  return json + "}}";
}

// A complete document with one list. Two joined together give two separate lists, so the total can
// pass a limit that neither list reaches alone.
QByteArray entries(int count) {
  QByteArray html = kNetscape;
  for (int i = 0; i < count; ++i) {
    html += "<DT><A HREF=\"https://e.example/" + QByteArray::number(i) + "\">e</A>\n";
  }
  return html + "</DL><p>\n";
}

// The container is an object too: `count` children make `count` + 1 objects.
QByteArray firefoxWithChildren(int count) {
  QByteArray json = R"({"type":"text/x-moz-place-container","root":"placesRoot","children":[)";
  for (int i = 0; i < count; ++i) {
    json += QByteArray(i ? "," : "") + R"({"type":"text/x-moz-place","uri":"https://f.example/)" +
            QByteArray::number(i) + "\"}";
  }
  return json + "]}";
}

TEST(HostileInputTest, CostlyShapesAreRefusedBeforeTheyAreParsed) {
  ReadingLimits few;
  few.maxListEntries = 10;
  // `entries(100)` comes to 4143 bytes, just over this limit. It also breaks the limit of 10
  // entries, and the expected message shows that size is reported first. The cases with 11 entries
  // stay well below 4096 bytes, so there the entry count decides.
  few.maxBytes = 4096;
  ReadingLimits many;
  // The expected ceilings of 40 elements and 36 objects follow from this value. 41 closed `<b>`
  // pairs pass the first without nesting. 40 children and their container make 41 objects and pass
  // the second; they are also more than 10 entries, but the object count is what gets reported.
  many.maxEntries = 10;
  const struct {
    const char* what;
    QByteArray content;
    ReadingLimits limits;
    const char* says;
  } cases[] = {
      {"tables in tables",
       QByteArray("<table><tr><td>").repeated(20000),
       {},
       "nest deeper than 1000 levels"},
      {"10^5 nested folders",
       kNetscape + QByteArray("<DT><H3>x</H3>\n<DL><p>\n").repeated(100000),
       {},
       "nest deeper than 1000 levels"},
      {"formatting never closed",
       kNetscape + QByteArray("<b><i>x").repeated(5000),
       {},
       "nest deeper than 1000 levels"},
      {"200,000 attributes",
       kNetscape + attributes(200000) + "</DL>",
       {},
       "more than 256 attributes"},
      {"merged attributes of repeated <body>",
       QByteArray("<body a b c d>").repeated(100),
       {},
       "more than 256 attributes"},
      {"10^5 keys in roots", chromiumWithRootKeys(100000), {}, "more than 256 keys"},
      {"JSON folders nested deeper than the limit",
       nestedChromiumFolders(1200),
       {},
       "nest too deeply"},
      {"JSON arrays nested 10^5 deep",
       "{\"roots\":" + QByteArray("[").repeated(100000),
       {},
       "nest too deeply"},
      {"11 entries in an HTML folder", entries(11), few, "holds more than 10 entries"},
      {"11 entries in a JSON folder", firefoxWithChildren(11), few, "holds more than 10 entries"},
      {"a file over the size limit", entries(100), few, "larger than 4096 bytes"},
      {"more entries in all than the limit", entries(8) + entries(8), many, "more than 10 entries"},
      {"more elements in all than the limit",
       kNetscape + QByteArray("<b></b>").repeated(41) + "</DL>", many, "more than 40 elements"},
      {"more JSON objects than the limit", firefoxWithChildren(40), many, "more than 36 objects"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BookmarkFileReading reading = parseBookmarkFile(c.content, c.limits);
    EXPECT_FALSE(reading.file.has_value());
    // Only a part of the message is compared, so a case can be refused for the wrong reason only
    // by failing here.
    EXPECT_TRUE(reading.error.contains(QLatin1String(c.says))) << reading.error.toStdString();
  }
}

// Several cases sit right at a limit that the test above exceeds by one: 10 entries against 11,
// and 255 numbered attributes plus HREF against a maximum of 256. The deep HTML file closes 901
// lists, its 900 folders and the outermost one.
TEST(HostileInputTest, FilesWithinTheLimitsRead) {
  ReadingLimits few;
  few.maxListEntries = 10;
  const struct {
    const char* what;
    QByteArray content;
    std::size_t bookmarks;
  } cases[] = {
      {"10 entries in an HTML folder", entries(10), 10},
      {"10 entries in a JSON folder", firefoxWithChildren(10), 10},
      {"JSON folders 300 deep", nestedChromiumFolders(300), 0},
      {"HTML folders 900 deep",
       kNetscape + QByteArray("<DT><H3>x</H3>\n<DL><p>\n").repeated(900) +
           QByteArray("<DT><A HREF=\"https://deep.example/\">deep</A>\n") +
           QByteArray("</DL><p>\n").repeated(901),
       1},
      {"a link with 256 attributes", kNetscape + attributes(255) + "</DL><p>\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BookmarkFileReading reading = parseBookmarkFile(c.content, few);
    // Must be an ASSERT, since the next line dereferences `file`. A failure ends the whole test,
    // not just this case.
    ASSERT_TRUE(reading.file.has_value()) << reading.error.toStdString();
    EXPECT_EQ(reading.file->batch.bookmarks.size(), c.bookmarks);
  }
}

TEST(HostileInputTest, EndlessAndHugeInputsAreRefusedUpToTheirLimit) {
  ReadingLimits small;
  // 1 << 20 bytes, which the message gives as "1 MB". The device has no size of its own to report,
  // so the limit has to act while reading.
  small.maxBytes = std::size_t{1} << 20;
  // A device that never ends is read only up to the limit.
  const BookmarkFileReading zero = readBookmarkFile(QStringLiteral("/dev/zero"), small);
  EXPECT_FALSE(zero.file.has_value());
  EXPECT_TRUE(zero.error.startsWith(QLatin1String("/dev/zero is refused: it is larger than 1 MB")))
      << zero.error.toStdString();

  // A file the size of 4.7 million bookmarks is refused from its size alone
  // (sparse: it takes no room on the disk and is never read).
  const testing::TempFolder temp("hostile");
  const std::string huge = temp.file("huge.html");
  const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // Extends the file to 500 MB without writing any data.
  ASSERT_EQ(::ftruncate(fd, off_t{500} << 20), 0);
  ::close(fd);
  // No limits are passed, so the default of 256 MB applies.
  const BookmarkFileReading big = readBookmarkFile(QString::fromStdString(huge));
  EXPECT_FALSE(big.file.has_value());
  // Compares the end only, because the message starts with a path that differs from run to run.
  EXPECT_TRUE(
      big.error.endsWith(QLatin1String("is refused: it is larger than 256 MB, more than "
                                       "any browser's bookmarks")))
      << big.error.toStdString();

  // Through a pipe, whose size is not known before it is read.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  // The child first closes its copy of the read end. If it kept it, the pipe would still have a
  // reader after the parent closed its own, and the writer would block on a full pipe instead of
  // ending.
  if (writer == 0) {
    ::close(pipeEnds[0]);
    const QByteArray block(65536, 'x');
    while (::write(pipeEnds[1], block.constData(), static_cast<std::size_t>(block.size())) > 0) {
    }
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  // The endless writer never gives an end of file, so only the limit stops this read: 16 blocks of
  // 65536 bytes make up the 1 MB. Afterwards the read end must be closed before `waitpid`, or the
  // parent would wait for a writer still blocked on the full pipe.
  const BookmarkFileReading piped =
      readBookmarkInput(pipeEnds[0], QStringLiteral("standard input"), small);
  ::close(pipeEnds[0]);  // the writer ends on its broken pipe
  ::waitpid(writer, nullptr, 0);
  EXPECT_FALSE(piped.file.has_value());
  EXPECT_TRUE(piped.error.startsWith(QLatin1String("standard input is refused: it is larger")))
      << piped.error.toStdString();
}

}  // namespace
}  // namespace vellico::app
