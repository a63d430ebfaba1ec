/*
 * Checks how the settings of a text file come about: from the open mode and record length, from a
 * single option, and from a list of options parted by slashes. applyLineOption takes one item,
 * says whether its name is known and hands back the value held before; applyLineOptions works
 * through a list from left to right. A refused value must leave the settings as they were, and
 * random option texts must never produce an unusable line end or buffer.
 */
#include "textdrv/line_settings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vellico::textdrv {
namespace {

TEST(LineSettings, OpenModeChoosesBufferAndQuickScan) {
  struct Case {
    std::uint32_t mode;
    std::uint32_t recordLength;
    std::uint32_t buffer;
    bool quickScan;
  };
  // The buffer is the larger of a base size, 512 or 1024 by mode, and two records: 255 needs only
  // 510 and keeps the base, while 300 gives 600 and 4000 gives 8000.
  const Case cases[] = {
      {0x00, 255, 512, false},  {0x40, 255, 512, false}, {0x42, 255, 512, false},
      {0x10, 255, 1024, true},  {0x20, 255, 1024, true}, {0x30, 255, 1024, true},
      {0x10, 4000, 8000, true}, {0x42, 300, 600, false},
  };
  for (const Case& c : cases) {
    LineSettings settings = LineSettings::forOpen(c.mode, c.recordLength);
    EXPECT_EQ(settings.bufferSize, c.buffer) << std::hex << c.mode;
    EXPECT_EQ(settings.quickScan, c.quickScan) << std::hex << c.mode;
    EXPECT_EQ(settings.tab, 8);
    EXPECT_TRUE(settings.clip);
    EXPECT_EQ(settings.endOfRecord, "\r\n");
  }
}

// Each item is applied to fresh settings; the answer is the value before.
struct OptionCase {
  const char* item;
  // False when the option's name is not recognised; a known name with a bad value still counts as
  // known.
  bool known;
  // The line end is answered as its raw bytes, not in the number list that sets it.
  std::string answer;
  std::string lineEnd;
  std::int32_t tab;
  bool clip;
  bool quickScan;
  std::uint32_t buffer;
};

TEST(LineSettings, EachOptionAnswersAndChanges) {
  // An item without "=" only asks and changes nothing. ENDOFRECORD takes a count and then that
  // many byte codes, so 3,35,124,35 is "#|#". FILEBUFFERS is set in units of 512 bytes but
  // answered in bytes: 4 gives 2048, and the answer is the earlier "512".
  const OptionCase cases[] = {
      {"CLIP=OFF", true, "ON", "\r\n", 8, false, false, 512},
      {"clip=off", true, "ON", "\r\n", 8, false, false, 512},
      {" Clip = Off ", true, "ON", "\r\n", 8, false, false, 512},
      {"CLIP", true, "ON", "\r\n", 8, true, false, 512},
      {"QUICKSCAN=ON", true, "OFF", "\r\n", 8, true, true, 512},
      {"TAB=-4", true, "8", "\r\n", -4, true, false, 512},
      {"tab=0", true, "8", "\r\n", 0, true, false, 512},
      {"TAB=-100", true, "8", "\r\n", -100, true, false, 512},
      {"ENDOFRECORD=1,10", true, "\r\n", "\n", 8, true, false, 512},
      {"EndOfRecord=3,35,124,35", true, "\r\n", "#|#", 8, true, false, 512},
      {"FILEBUFFERS=4", true, "512", "\r\n", 8, true, false, 2048},
      {"FILEBUFFERS", true, "512", "\r\n", 8, true, false, 512},
      {"COLOUR=RED", false, "", "\r\n", 8, true, false, 512},
      {"REGISTER", false, "", "\r\n", 8, true, false, 512},
  };
  for (const OptionCase& c : cases) {
    LineSettings settings;
    // A value no option gives, so that an unknown item is seen to empty the answer rather than
    // leave it alone.
    std::string answer = "untouched";
    EXPECT_EQ(applyLineOption(settings, c.item, 255, &answer), c.known) << c.item;
    EXPECT_EQ(answer, c.answer) << c.item;
    EXPECT_EQ(settings.endOfRecord, c.lineEnd) << c.item;
    EXPECT_EQ(settings.tab, c.tab) << c.item;
    EXPECT_EQ(settings.clip, c.clip) << c.item;
    EXPECT_EQ(settings.quickScan, c.quickScan) << c.item;
    EXPECT_EQ(settings.bufferSize, c.buffer) << c.item;
  }
}

TEST(LineSettings, ValuesThatCannotBeTakenChangeNothing) {
  // Bad numbers, numbers out of range and counts that do not match their codes. 4294967297 is 2^32
  // + 1 and would pass as 1 if it were cut to 32 bits before the range check.
  const char* items[] = {
      "TAB=abc",
      "TAB=",
      "TAB=12x",
      "TAB=99999999999",
      "TAB=--3",
      "CLIP=MAYBE",
      "QUICKSCAN=1",
      "ENDOFRECORD=3,13",
      "ENDOFRECORD=2,13,10,10",
      "ENDOFRECORD=0",
      "ENDOFRECORD=1,256",
      "ENDOFRECORD=1,-1",
      "ENDOFRECORD=",
      "ENDOFRECORD=x",
      "ENDOFRECORD=256,1",
      "FILEBUFFERS=0",
      "FILEBUFFERS=-2",
      "FILEBUFFERS=257",
      "FILEBUFFERS=4294967297",
      "FILEBUFFERS=lots",
  };
  for (const char* item : items) {
    LineSettings settings;
    std::string answer;
    // The result is still true: the name is known, only its value is refused.
    EXPECT_TRUE(applyLineOption(settings, item, 255, &answer)) << item;
    EXPECT_EQ(settings.endOfRecord, "\r\n") << item;
    EXPECT_EQ(settings.tab, 8) << item;
    EXPECT_TRUE(settings.clip) << item;
    EXPECT_FALSE(settings.quickScan) << item;
    EXPECT_EQ(settings.bufferSize, 512u) << item;
  }
}

TEST(LineSettings, LongestLineEndIsTaken) {
  // Builds the count 255 followed by 255 codes of 65, the letter A.
  std::string item = "ENDOFRECORD=255";
  for (int i = 0; i < 255; ++i) item += ",65";
  LineSettings settings;
  // A caller with no use for the earlier value passes null.
  applyLineOption(settings, item, 255, nullptr);
  EXPECT_EQ(settings.endOfRecord, std::string(255, 'A'));
}

TEST(LineSettings, BufferNeverBelowTwoRecords) {
  LineSettings settings = LineSettings::forOpen(0, 1000);
  // One unit is 512 bytes, less than two records of 1000, so 2000 is used; eight units are 4096
  // and stand as asked.
  applyLineOption(settings, "FILEBUFFERS=1", 1000, nullptr);
  EXPECT_EQ(settings.bufferSize, 2000u);
  applyLineOption(settings, "FILEBUFFERS=8", 1000, nullptr);
  EXPECT_EQ(settings.bufferSize, 4096u);
}

TEST(LineSettings, OptionListIsAppliedInOrder) {
  LineSettings settings;
  // The empty item, the unknown name and the closing slash are passed over without stopping the
  // list, and the later TAB wins over the earlier.
  applyLineOptions(settings, "TAB=4//clip=off/unknown=1/TAB=2/ENDOFRECORD=1,10/", 255);
  EXPECT_EQ(settings.tab, 2);
  EXPECT_FALSE(settings.clip);
  EXPECT_EQ(settings.endOfRecord, "\n");
}

TEST(LineSettings, RandomOptionTextsKeepTheSettingsUsable) {
  // Pieces of valid options mixed with separators and out-of-range numbers, so that joined at
  // random they give both good and broken items.
  const std::vector<std::string> words = {"TAB", "CLIP", "ENDOFRECORD", "FILEBUFFERS", "QUICKSCAN",
                                          "=",   ",",    "/",           "-",           "ON",
                                          "OFF", "0",    "1",           "3",           "13",
                                          "255", "256",  "99999999999", " ",           "x"};
  std::mt19937 random(5118);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = static_cast<int>(random() % 12); n > 0; --n)
      text += words[random() % words.size()];
    LineSettings settings = LineSettings::forOpen(0x42, 255);
    applyLineOptions(settings, text, 255);
    std::string answer;
    // The whole text, slashes included, is also tried as one single item on top of what the list
    // has set.
    applyLineOption(settings, text, 255, &answer);
    // An empty line end would match at any position, so a line could end without taking a byte.
    EXPECT_FALSE(settings.endOfRecord.empty()) << text;
    EXPECT_LE(settings.endOfRecord.size(), kMaxEndOfRecord) << text;
    EXPECT_GE(settings.bufferSize, 512u) << text;
    EXPECT_LE(settings.bufferSize, kMaxFileBuffers * kBufferUnit) << text;
  }
}

}  // namespace
}  // namespace vellico::textdrv
