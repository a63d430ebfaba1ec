#include "textdrv/line_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "tests/textdrv/memory_file.h"

namespace vellico::textdrv {
namespace {

using testing::MemoryFile;

struct Line {
  std::string text;  // the record with its blank padding removed
  // Bytes taken from the file, not characters stored: line end, Ctrl-Z and cut-off text count too,
  // so "abc\r\n" gives 5.
  std::uint64_t consumed;
};

// Blanks that belong to the line itself go as well, so these tests cannot tell them from padding.
std::string trimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Reads line after line from the start until the reader reports the end.
std::vector<Line> readAll(const std::string& bytes, const LineSettings& settings,
                          std::uint32_t recordLength, std::uint32_t window = 512,
                          int* lastError = nullptr) {
  MemoryFile file(bytes);
  ReadWindow buffer;
  buffer.resize(window);
  std::vector<Line> lines;
  std::uint64_t offset = 0;
  // The bound keeps a reader that never reports an end from hanging the test.
  for (int guard = 0; guard < 10000; ++guard) {
    std::string record(recordLength, ' ');
    LineRead read =
        readLine(file, buffer, offset, bytes.size(), settings, record.data(), recordLength);
    // Any error stops the reading and its record is not added; a caller that must tell the normal
    // end from a failure looks at lastError.
    if (read.error != 0) {
      if (lastError) *lastError = read.error;
      break;
    }
    // A line that took no bytes would leave the offset where it is and be read again. EXPECT is
    // used because gtest's ASSERT macros cannot stand in a function that returns a value.
    EXPECT_GT(read.consumed, 0u);
    lines.push_back({trimRight(record), read.consumed});
    offset += read.consumed;
  }
  return lines;
}

LineSettings withTab(std::int32_t tab) {
  LineSettings settings;
  settings.tab = tab;
  return settings;
}

LineSettings withLineEnd(std::string sequence) {
  LineSettings settings;
  settings.endOfRecord = std::move(sequence);
  return settings;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  LineSettings settings;
  std::uint32_t recordLength;
  std::vector<Line> lines;
};

// The case's name, for gtest's listing and failure reports (not its bytes).
void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << c.name;
}

class ReadLines : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadLines, GivesEachLineAndItsFileBytes) {
  const ReadCase& c = GetParam();
  int lastError = 0;
  std::vector<Line> lines = readAll(c.bytes, c.settings, c.recordLength, 512, &lastError);
  // The count must match before the loop, since it indexes both vectors by the same number.
  ASSERT_EQ(lines.size(), c.lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text, c.lines[i].text) << "line " << i;
    EXPECT_EQ(lines[i].consumed, c.lines[i].consumed) << "line " << i;
  }
  // Reading has to stop with error 33, the end of the data, even where no line came before it, as
  // in an empty file.
  EXPECT_EQ(lastError, 33);
}

const std::string k300(300, 'x');
// The cases copy one named default rather than each making its own: GCC 12
// takes those temporaries for uninitialised (-Wmaybe-uninitialized) at -O3.
const LineSettings kDefaults;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLines,
    ::testing::Values(
        ReadCase{"CrLf",
                 "abc\r\nde\r\n\r\nlast\r\n",
                 kDefaults,
                 255,
                 {{"abc", 5}, {"de", 4}, {"", 2}, {"last", 6}}},
        ReadCase{"LastLineWithoutEnd", "one\r\ntwo", kDefaults, 255, {{"one", 5}, {"two", 3}}},
        ReadCase{"LoneCarriageReturnIsText", "a\rb\r\n", kDefaults, 255, {{"a\rb", 5}}},
        ReadCase{"EmptyFile", "", kDefaults, 255, {}},
        ReadCase{"StartsWithCtrlZ",
                 "\x1a"
                 "abc\r\n",
                 kDefaults,
                 255,
                 {}},
        ReadCase{"CtrlZMidLineEndsThatLine",
                 "ab\x1a"
                 "cd\r\nef\r\n",
                 kDefaults,
                 255,
                 {{"ab", 3}, {"cd", 4}, {"ef", 4}}},
        ReadCase{"CtrlZAfterLongLineEndsThatLine",
                 "abcdef\x1a"
                 "gh\r\n",
                 kDefaults,
                 4,
                 {{"abcd", 7}, {"gh", 4}}},
        ReadCase{"CtrlZAtLineStartEndsTheData",
                 "ab\r\n\x1a"
                 "cd\r\n",
                 kDefaults,
                 255,
                 {{"ab", 4}}},
        ReadCase{"CtrlZAsLastByte", "abc\x1a", kDefaults, 255, {{"abc", 4}}},
        ReadCase{"LongLineLosesItsEnd",
                 k300 + "\r\nnext\r\n",
                 kDefaults,
                 255,
                 {{std::string(255, 'x'), 302}, {"next", 6}}},
        ReadCase{
            "LineFillsRecordExactly", "abcd\r\nef\r\n", kDefaults, 4, {{"abcd", 6}, {"ef", 4}}},
        ReadCase{
            "LineEndStraddlesRecordEnd", "abc\r\nef\r\n", kDefaults, 4, {{"abc", 5}, {"ef", 4}}},
        ReadCase{"TabEight", "abc\tX\r\n", withTab(8), 255, {{"abc     X", 7}}},
        ReadCase{"TabZero", "abc\tX\r\n", withTab(0), 255, {{"abcX", 7}}},
        ReadCase{"TabKept", "abc\tX\r\n", withTab(-100), 255, {{"abc\tX", 7}}},
        ReadCase{"TabMinusFour", "abc\tX\r\n", withTab(-4), 255, {{"abc    X", 7}}},
        ReadCase{
            "TabAtColumnEight", "12345678\tX\r\n", withTab(8), 255, {{"12345678        X", 12}}},
        ReadCase{"TabStopsAtRecordEnd", "ab\tcd\r\nz\r\n", withTab(8), 5, {{"ab", 7}, {"z", 3}}},
        ReadCase{"TabSmallestNumber", "a\tb\r\nc\r\n", withTab(INT32_MIN), 6, {{"a", 5}, {"c", 3}}},
        ReadCase{"LineFeedOnly",
                 "a\nbb\n\nccc",
                 withLineEnd("\n"),
                 255,
                 {{"a", 2}, {"bb", 3}, {"", 1}, {"ccc", 3}}},
        ReadCase{"CrLfFileUnderLineFeed",
                 "a\r\nb\r\n",
                 withLineEnd("\n"),
                 255,
                 {{"a\r", 3}, {"b\r", 3}}},
        ReadCase{
            "ThreeByteLineEnd", "a#|b#|#cd#|#", withLineEnd("#|#"), 255, {{"a#|b", 7}, {"cd", 5}}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ReadLine, ByteCountsOfACrLfFileAddUpToItsSize) {
  std::string bytes;
  // Lengths run from 0 to 36, so empty lines occur and none is cut by the 255-byte record.
  for (int i = 0; i < 200; ++i)
    bytes += std::string(static_cast<std::size_t>(i % 37), 'a' + i % 26) + "\r\n";
  std::uint64_t sum = 0;
  std::vector<Line> lines = readAll(bytes, {}, 255);
  for (const Line& line : lines) sum += line.consumed;
  EXPECT_EQ(lines.size(), 200u);
  EXPECT_EQ(sum, bytes.size());
}

TEST(ReadLine, LinesLongerThanTheBufferAreSkippedAcrossRefills) {
  // The long line spans almost ten windows of 512 bytes; the 4745 letters beyond the record are
  // skipped but still counted, 5000 + 2 = 5002.
  std::string bytes = std::string(5000, 'y') + "\r\nshort\r\n";
  std::vector<Line> lines = readAll(bytes, {}, 255, 512);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, std::string(255, 'y'));
  EXPECT_EQ(lines[0].consumed, 5002u);
  EXPECT_EQ(lines[1].text, "short");
}

TEST(ReadLine, CopiesALineInOneReadOfTheFile) {
  MemoryFile file("hello world\r\nsecond\r\n");
  ReadWindow window;
  window.resize(512);
  std::string record(255, ' ');
  LineRead first = readLine(file, window, 0, file.bytes().size(), {}, record.data(), 255);
  // The same window goes into both calls. The file's 21 bytes fit in it, so the second line must
  // come from what the first call loaded, without another read.
  LineRead second =
      readLine(file, window, first.consumed, file.bytes().size(), {}, record.data(), 255);
  EXPECT_EQ(first.error, 0);
  EXPECT_EQ(second.error, 0);
  EXPECT_EQ(file.reads, 1);
}

// The plain reading of the rules, one byte at a time over the whole text,
// against which the buffered reader is compared.
Line referenceRead(const std::string& bytes, std::size_t offset, const LineSettings& settings,
                   std::uint32_t recordLength, bool& end) {
  // Positions past the end read as Ctrl-Z, so the loops below need only one stop test and cannot
  // run off the text.
  auto at = [&](std::size_t i) -> unsigned char {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : kCtrlZ;
  };
  auto lineEndAt = [&](std::size_t i) {
    // The length test comes first because compare throws when its start lies past the end. A line
    // end cut short by the end of the file is plain text.
    return i + settings.endOfRecord.size() <= bytes.size() &&
           bytes.compare(i, settings.endOfRecord.size(), settings.endOfRecord) == 0;
  };
  end = offset >= bytes.size() || at(offset) == kCtrlZ;
  if (end) return {};
  std::string out;
  std::size_t in = 0;
  bool ended = false;
  // Both limits matter. With a tab setting of 0 a tab takes a byte but stores nothing, so
  // "\t\tabcd" in a record of 4 stores "ab": the four bytes examined are used up before the record
  // is full.
  while (in < recordLength && out.size() < recordLength) {
    if (lineEndAt(offset + in)) {
      in += settings.endOfRecord.size();
      ended = true;
      break;
    }
    unsigned char byte = at(offset + in);
    // The mark is not counted here; the skip loop below finds it again and counts it.
    if (byte == kCtrlZ) break;
    ++in;
    if (byte != kTab) {
      out.push_back(static_cast<char>(byte));
    } else if (settings.tab == -100) {
      out.push_back('\t');
    } else {
      // A positive setting pads to the next multiple: with 8, a tab after three characters gives 8
      // - 3 = 5 blanks, and at column 8 a full 8. Zero or a negative one gives a fixed number, so
      // -4 is four blanks anywhere. The sum is in 64 bits because INT32_MIN has no positive 32-bit
      // counterpart.
      std::int64_t blanks =
          settings.tab > 0 ? settings.tab - static_cast<std::int64_t>(out.size() % settings.tab)
                           : -static_cast<std::int64_t>(settings.tab);
      for (std::int64_t b = 0; b < blanks && out.size() < recordLength; ++b) out.push_back(' ');
    }
  }
  // No line end was met inside the record, so the rest of the line is passed over up to its end,
  // the mark or the end of the file.
  if (!ended) {
    while (true) {
      if (at(offset + in) == kCtrlZ) {
        // A mark that is really in the file is one consumed byte; the one invented past the end is
        // not, so a last line "two" counts 3.
        if (offset + in < bytes.size()) ++in;
        break;
      }
      if (lineEndAt(offset + in)) {
        in += settings.endOfRecord.size();
        break;
      }
      ++in;
    }
  }
  out.resize(recordLength, ' ');
  return {trimRight(out), in};
}

TEST(ReadLine, BufferedReadingAgreesWithByteByByteReading) {
  // The fixed seed lets a round named in a failure be met again by the same build.
  std::mt19937 random(20261218);
  const char alphabet[] = {'a', 'b', ' ', '\t', '\r', '\n', '#', '\x1a'};
  // The third sequence begins and ends with the same byte, so false starts such as "##\r#" occur.
  const std::vector<std::string> lineEnds = {"\r\n", "\n", "#\r#"};
  const std::int32_t tabs[] = {8, 0, -100, -4, 3};
  for (int round = 0; round < 400; ++round) {
    std::string bytes(random() % 300, ' ');
    // Ctrl-Z is the eighth entry and is in reach in only one draw of eight, so it comes up about
    // once in 64 bytes and most texts are not cut off early.
    for (char& c : bytes) c = alphabet[random() % (random() % 8 == 0 ? 8 : 7)];
    LineSettings settings;
    settings.endOfRecord = lineEnds[random() % lineEnds.size()];
    settings.tab = tabs[random() % 5];
    std::uint32_t recordLength = 1 + random() % 40;
    // Windows may be smaller than the record and even than a three-byte line end, which forces
    // refills in the middle of both.
    std::uint32_t windowSize = 1 + random() % 64;
    std::vector<Line> lines = readAll(bytes, settings, recordLength, windowSize);
    std::size_t offset = 0;
    for (std::size_t i = 0;; ++i) {
      bool end = false;
      Line expected = referenceRead(bytes, offset, settings, recordLength, end);
      // The model decides where the data ends; by then the reader must have given exactly as many
      // lines.
      if (end) {
        EXPECT_EQ(lines.size(), i) << "round " << round;
        break;
      }
      ASSERT_LT(i, lines.size()) << "round " << round;
      EXPECT_EQ(lines[i].text, expected.text) << "round " << round << " line " << i;
      // Stops the test at the first differing count, because from there on the two sides would be
      // at different offsets.
      ASSERT_EQ(lines[i].consumed, expected.consumed) << "round " << round << " line " << i;
      offset += expected.consumed;
    }
  }
}

}  // namespace
}  // namespace vellico::textdrv
