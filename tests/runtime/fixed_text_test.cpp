/*
 * Covers texts kept in a fixed number of bytes, either over a caller's buffer (StringField,
 * CStringField) or in an object of their own (String, CString). Assignment cuts what is too long
 * and fills the rest, with blanks in one kind and with NULs in the other. Comparison and trimming
 * then disregard trailing blanks, so texts of different widths and kinds can be equal.
 */
#include "runtime/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vellico::runtime {
namespace {

using namespace std::string_literals;

TEST(FixedTextTest, StringAssignmentCutsOrPads) {
  struct Case {
    std::string text;
    std::string stored;
  } cases[] = {
      {"", "     "},         {"ab", "ab   "},      {"abcde", "abcde"},
      {"abcdefgh", "abcde"}, {"a\0b"s, "a\0b  "s},
  };
  for (const Case& c : cases) {
    // The x bytes show that padding really overwrites old content, and the brackets on both sides
    // catch a write outside the five bytes in between.
    char record[7] = {'<', 'x', 'x', 'x', 'x', 'x', '>'};
    StringField field(std::span<char>(record + 1, 5));
    field = c.text;
    EXPECT_EQ(field.text(), c.stored);
    EXPECT_EQ(record[0], '<') << "nothing written outside the field";
    EXPECT_EQ(record[6], '>');
    String<5> value(c.text);
    EXPECT_EQ(value.text(), c.stored);
  }
}

TEST(FixedTextTest, CStringAssignmentKeepsRoomForItsNul) {
  struct Case {
    std::string text;
    std::string stored;  // all five bytes
    std::string read;
  } cases[] = {
      {"", "\0\0\0\0\0"s, ""},         {"ab", "ab\0\0\0"s, "ab"},   {"abcd", "abcd\0"s, "abcd"},
      {"abcdefgh", "abcd\0"s, "abcd"}, {"ab  ", "ab  \0"s, "ab  "},
  };
  for (const Case& c : cases) {
    char record[5] = {'x', 'x', 'x', 'x', 'x'};
    CStringField field(record);
    field = c.text;
    // Compares all five bytes, not just those up to the first NUL: after "ab" the three left over
    // must be NUL, with no old x among them.
    EXPECT_EQ(std::string(record, 5), c.stored) << c.text;
    EXPECT_EQ(field.text(), c.read);
    CString<5> value(c.text);
    EXPECT_EQ(std::string(value.c_str()), c.read);
  }
  // A single byte has room for the NUL alone, so nothing of the text is kept.
  CString<1> empty("abc");
  EXPECT_EQ(empty.text(), "");
  char unterminated[3] = {'a', 'b', 'c'};
  EXPECT_EQ(cstringText(unterminated), "abc") << "reads stop at the field's end";
}

TEST(FixedTextTest, AssignmentFromItsOwnBytes) {
  char record[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  StringField field(std::span<char>(record, 6));
  // Source and target overlap. Blanking the field before copying would destroy "cdef", so the
  // bytes have to be moved first and the last two blanked afterwards.
  field = std::string_view(record + 2, 4);
  EXPECT_EQ(field.text(), "cdef  ");
}

// Trailing blanks are dropped rather than compared. Once they are gone, a text that goes on after
// the other has ended is the greater one, even if its next byte is below a blank, as with "a\0"
// against "a" or the tab in "abc\t".
TEST(FixedTextTest, ComparisonIsBytewiseIgnoringTrailingBlanks) {
  struct Case {
    std::string a, b;
    int exact;  // sign of compareText
    int upper;  // sign of compareTextUpper
  } cases[] = {
      {"abc", "abc", 0, 0},      {"abc", "abc   ", 0, 0},
      {"abc  ", "abc", 0, 0},    {"", "    ", 0, 0},
      {" abc", "abc", -1, -1},  // leading blanks count
      {"abc", "abd", -1, -1},    {"ab", "abc", -1, -1},
      {"abc", "ABC", 1, 0},                                 // case-sensitive unless upper-cased
      {"Zebra", "apple", -1, 1}, {"a\xE9", "a\xC9", 1, 0},  // e acute and E acute of the ANSI page
      {"\x80", "z", 1, 1},                                  // bytes compare unsigned
      {"abc\t", "abc", 1, 1},                               // only blanks are trailing padding
      {"a\0"s, "a", 1, 1},
  };
  // Reduces a result to -1, 0 or 1, because just its sign is checked.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compareText(c.a, c.b)), c.exact) << c.a << " / " << c.b;
    EXPECT_EQ(sign(compareText(c.b, c.a)), -c.exact) << c.b << " / " << c.a;
    EXPECT_EQ(sign(compareTextUpper(c.a, c.b)), c.upper) << c.a << " / " << c.b;
  }
}

TEST(FixedTextTest, ValueTypesCompareAsTexts) {
  String<10> title("News");
  CString<8> name("News  ");
  EXPECT_TRUE(title == "News");
  EXPECT_TRUE(title == name);
  EXPECT_TRUE(name == title);
  EXPECT_FALSE(title == "news");
  EXPECT_TRUE(title < "Nf");
  EXPECT_TRUE(title > "New");
  EXPECT_EQ(title.trimmed(), "News");
  EXPECT_EQ(title.text().size(), 10u);
  EXPECT_EQ(trimTrailingBlanks("  a b  "), "  a b");
  EXPECT_EQ(trimTrailingBlanks("   "), "");
}

// Padding is dropped 256, 64 and eight blanks at a time, then one by one: every
// length around those steps, with the last text character at each place.
TEST(FixedText, TrimmingFindsTheLastCharacterWhateverThePaddingsLength) {
  for (std::size_t text = 0; text <= 40; ++text) {
    // 600 blanks take each step at least once: two runs of 256, one of 64 and three of eight.
    for (std::size_t padding = 0; padding <= 600; ++padding) {
      const std::string field = std::string(text, 'x') + std::string(padding, ' ');
      EXPECT_EQ(trimTrailingBlanks(field).size(), text) << text << " + " << padding;
    }
  }
  // A character other than a blank inside a run of eight stops the trim.
  EXPECT_EQ(trimTrailingBlanks(std::string("a") + std::string(7, ' ') + "\t" + std::string(8, ' ')),
            std::string("a") + std::string(7, ' ') + "\t");
  // The NUL counts as text, so three blanks and the NUL remain, while 530 blanks go as 2 x 256, 2
  // x 8 and 2.
  EXPECT_EQ(
      trimTrailingBlanks(std::string(3, ' ') + std::string(1, '\0') + std::string(530, ' ')).size(),
      4u);
}

}  // namespace
}  // namespace vellico::runtime
