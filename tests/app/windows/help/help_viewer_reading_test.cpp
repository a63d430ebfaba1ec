/*
 * Checks the reading of the help text without any window. Each test writes help.txt into the
 * fixture's temporary current directory and opens a HelpFileReading on that name. To get lines, a
 * test calls open, resetProgress and start, then readSlice until it reports the end, then close.
 * HelpLines gathers the lines over all slices, while the reading itself keeps the byte count and
 * the percentage.
 */
#include "app/windows/help_viewer_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/error_state.h"
#include "tests/app/windows/help/help_folder.h"

namespace vellico::app::testing {
namespace {

// Lines are numbered from 1. Trimming drops the blanks that fill a line up to kHelpLineLength,
// while leading blanks made from tabs must stay for the tab cases to match.
std::vector<std::string> texts(const HelpLines& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i <= lines.count(); ++i) out.emplace_back(lines.at(i).trimmed());
  return out;
}

using HelpFileReadingTest = HelpFolderTest;

TEST_F(HelpFileReadingTest, ReadsAboutTwentyThousandBytesPerTick) {
  struct Tick {
    bool ended;
    std::size_t lines;
    int percent;
    const char* text;
  };
  struct Case {
    int lineCount;
    // One entry for each readSlice call; `lines` is the running total after it, not the number of
    // lines that slice added.
    std::vector<Tick> ticks;
  };
  // Lines of 98 characters and CR LF: 100 bytes each.
  const Case cases[] = {
      {500,
       {{false, 200, 40, " 40% Completed"},
        {false, 400, 80, " 80% Completed"},
        {true, 500, 100, "100% Completed"}}},
      // The fraction is dropped: 20000 of 60000 bytes is 33 percent.
      {600,
       {{false, 200, 33, " 33% Completed"},
        {false, 400, 66, " 66% Completed"},
        {false, 600, 100, "100% Completed"},
        {true, 600, 100, "100% Completed"}}},
      // A slice ends with the line that passes 20000 bytes.
      {3, {{true, 3, 100, "100% Completed"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineCount);
    writeHelp(numberedLines(c.lineCount, 98));
    runtime::CString<80> name("help.txt");
    HelpFileReading reading(name.c_str());
    ASSERT_EQ(reading.open(), 0);
    EXPECT_EQ(reading.fileSize(), c.lineCount * 100);
    reading.resetProgress();
    reading.start();
    EXPECT_EQ(reading.percentText(), "  0% Completed");
    HelpLines lines;
    for (const Tick& tick : c.ticks) {
      // The end is noticed only by trying to read past the last line. With 60000 bytes the third
      // slice stops at exactly 60000 and reports false, so a fourth is needed, which adds nothing.
      // With 50000 bytes the third slice has only 10000 left and meets the end itself.
      EXPECT_EQ(reading.readSlice(lines), tick.ended);
      EXPECT_EQ(lines.count(), tick.lines);
      reading.updateProgress();
      EXPECT_EQ(reading.percent(), tick.percent);
      EXPECT_EQ(reading.thermometer(), tick.percent);
      EXPECT_EQ(reading.percentText(), tick.text);
    }
    EXPECT_EQ(reading.bytesRead(), c.lineCount * 100);
    EXPECT_FALSE(reading.updateProgress());  // 100 is not recomputed or shown again
    // Line i starts at byte 100 * i, so the last of 500 lines starts at 49900; taking 98
    // characters leaves out its CR LF.
    EXPECT_EQ(texts(lines).back(),
              numberedLines(c.lineCount, 98).substr(c.lineCount * 100 - 100, 98));
    reading.close();
  }
}

TEST_F(HelpFileReadingTest, LinesAreShownAsTheTextDriverReadsThem) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"tabs to multiples of 8",
       "a\tb\r\nabc\td\r\n\te\r\n",
       {"a       b", "abc     d", "        e"}},
      {"long lines cut to 255",
       std::string(300, 'L') + "\r\nnext\r\n",
       {std::string(255, 'L'), "next"}},
      {"last line without a line end", "one\r\ntwo", {"one", "two"}},
      {"Ctrl-Z ends the data", "one\r\n\x1atwo\r\n", {"one"}},
      {"Ctrl-Z first",
       "\x1a"
       "hidden\r\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeHelp(c.bytes);
    runtime::CString<80> name("help.txt");
    HelpFileReading reading(name.c_str());
    ASSERT_EQ(reading.open(), 0);
    // The size counts the bytes on disk, also those after Ctrl-Z: "one", CR LF, Ctrl-Z, "two", CR
    // LF make 11, though only "one" is shown.
    EXPECT_EQ(reading.fileSize(), static_cast<std::int32_t>(c.bytes.size()));
    reading.resetProgress();
    reading.start();
    HelpLines lines;
    EXPECT_TRUE(reading.readSlice(lines));
    EXPECT_EQ(texts(lines), c.lines);
    for (std::size_t i = 1; i <= lines.count(); ++i) {
      EXPECT_EQ(lines.at(i).text().size(), kHelpLineLength);
    }
    reading.close();
  }
}

TEST_F(HelpFileReadingTest, MissingAndEmptyFilesAreToldApart) {
  runtime::CString<80> name("help.txt");
  {
    HelpFileReading reading(name.c_str());
    EXPECT_EQ(reading.open(), 2);
    EXPECT_EQ(runtime::errorState().message(), "File Not Found");
  }
  writeHelp("");
  HelpFileReading reading(name.c_str());
  EXPECT_EQ(reading.open(), 0);
  EXPECT_EQ(reading.fileSize(), 0);
  reading.close();
}

TEST_F(HelpFileReadingTest, TheFileIsHeldAgainstOtherOpenersWhileRead) {
  writeHelp("one\r\n");
  runtime::CString<80> name("help.txt");
  HelpFileReading reading(name.c_str());
  ASSERT_EQ(reading.open(), 0);
  HelpFileReading second(name.c_str());
  EXPECT_NE(second.open(), 0);
  reading.close();
  // The same object that failed above now opens, so a refused open must leave it fit for another
  // try.
  EXPECT_EQ(second.open(), 0);
}

}  // namespace
}  // namespace vellico::app::testing
