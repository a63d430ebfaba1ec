/*
 * Checks the links between a control and the program variable it edits. A text variable writes
 * straight into a character area, cut to fit and filled up with blanks or zeros by its kind, and
 * reads back without that filling. A number variable does the same for integers of one, two and
 * four bytes.
 */
#include "ui/bound_variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vellico::ui {
namespace {

struct TextCase {
  const char* name;
  TextVariable::Kind kind;
  std::size_t size;
  std::string written;
  std::string bytes;  // the whole area afterwards
  std::string read;
};

// The case's name, for gtest's listing and failure reports (not its bytes).
void PrintTo(const TextCase& c, std::ostream* out) {
  *out << c.name;
}

class TextVariableTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextVariableTest, AssignmentCutsPadsAndReadsBack) {
  const TextCase& c = GetParam();
  // Filled with "x", so a byte that the write should have padded but left alone shows up.
  std::string area(c.size, 'x');
  TextVariable variable{area.data(), area.size(), c.kind};
  variable.write(c.written);
  // Compares the whole area, zeros included, not just the text up to the first zero.
  EXPECT_EQ(area, c.bytes);
  EXPECT_EQ(variable.read(), c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TextVariableTest,
    ::testing::Values(TextCase{"FixedPads", TextVariable::Kind::Fixed, 6, "ab", "ab    ", "ab"},
                      TextCase{"FixedCuts", TextVariable::Kind::Fixed, 3, "abcdef", "abc", "abc"},
                      TextCase{"FixedEmptyIsBlank", TextVariable::Kind::Fixed, 3, "", "   ", ""},
                      TextCase{"FixedKeepsLeadingBlanks", TextVariable::Kind::Fixed, 5, " a",
                               " a   ", " a"},
                      TextCase{"TerminatedEndsWithZeros", TextVariable::Kind::Terminated, 5, "ab",
                               std::string("ab\0\0\0", 5), "ab"},
                      TextCase{"TerminatedCutsToSizeLessOne", TextVariable::Kind::Terminated, 4,
                               "abcdef", std::string("abc\0", 4), "abc"},
                      TextCase{"TerminatedKeepsTrailingBlanks", TextVariable::Kind::Terminated, 5,
                               "a ", std::string("a \0\0\0", 5), "a "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextVariable, ATerminatedAreaWithoutZeroReadsWhole) {
  char area[4] = {'a', 'b', 'c', 'd'};
  // With no zero to stop at, reading must end at the size of the area.
  EXPECT_EQ(TextVariable::terminated(area).read(), "abcd");
}

TEST(TextVariable, CapacityOfBothKinds) {
  char area[20];
  EXPECT_EQ(TextVariable::fixed(area).capacity(), 20u);
  // One byte of the 20 is kept for the closing zero.
  EXPECT_EQ(TextVariable::terminated(area).capacity(), 19u);
}

TEST(NumberVariable, ReadsAndWritesEachWidth) {
  std::uint8_t flag = 0;
  std::int16_t icon = 0;
  std::int32_t level = 0;
  // 257 does not fit in one byte and keeps its low eight bits, which is 1.
  NumberVariable::of(flag).write(257);
  NumberVariable::of(icon).write(-2);
  // Too large for 16 bits, so a write of the wrong width would show.
  NumberVariable::of(level).write(-70000);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(NumberVariable::of(icon).read(), -2);
  EXPECT_EQ(NumberVariable::of(level).read(), -70000);
  // Bound to no variable, it reads as 0.
  EXPECT_EQ(NumberVariable{}.read(), 0);
}

}  // namespace
}  // namespace vellico::ui
