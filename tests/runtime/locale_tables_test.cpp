/*
 * Checks the case, class and collation lookups for single bytes of the ANSI code page. The
 * functions read the tables currently installed, so installing a changed copy alters their results
 * and installing null brings back the default.
 */
#include "runtime/locale_tables.h"

#include <gtest/gtest.h>

namespace vellico::runtime {
namespace {

TEST(LocaleTablesTest, CasePartnersOfTheAnsiPage) {
  struct Case {
    int upper, lower;
  } pairs[] = {
      {'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xC9, 0xE9}, {0xDE, 0xFE},
      {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF},
  };
  // The distance between partners varies, so one fixed offset won't do: 0x20 for A and a, 0x10 for
  // 0x8A and 0x9A, 0x60 for 0x9F and 0xFF.
  for (const Case& c : pairs) {
    EXPECT_EQ(toUpper(static_cast<std::uint8_t>(c.lower)), c.upper) << std::hex << c.lower;
    EXPECT_EQ(toLower(static_cast<std::uint8_t>(c.upper)), c.lower) << std::hex << c.upper;
    EXPECT_TRUE(isAlpha(static_cast<std::uint8_t>(c.upper)));
    EXPECT_TRUE(isAlpha(static_cast<std::uint8_t>(c.lower)));
  }
  // Signs and letters without a partner stay as they are.
  for (int c : {0x31, 0x40, 0x5B, 0xD7, 0xF7, 0xDF, 0xB5, 0x83, 0x80}) {
    EXPECT_EQ(toUpper(static_cast<std::uint8_t>(c)), c) << std::hex << c;
    EXPECT_EQ(toLower(static_cast<std::uint8_t>(c)), c) << std::hex << c;
  }
}

TEST(LocaleTablesTest, ClassesAndIdentityCollation) {
  const LocaleTables& t = defaultLocaleTables();
  EXPECT_TRUE(isDigit('7'));
  EXPECT_FALSE(isDigit('a'));
  EXPECT_TRUE(isSpace(' '));
  EXPECT_TRUE(isSpace(0xA0));
  EXPECT_FALSE(isAlpha(0xD7)) << "the multiplication sign is no letter";
  EXPECT_NE(t.classes['!'] & CharClass::kPunctuation, 0);
  EXPECT_NE(t.classes[0x07] & CharClass::kControl, 0);
  EXPECT_EQ(t.classes[0x81], 0) << "undefined in the code page";
  // Identity collation means that bytes sort by their numeric value.
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(t.collation[c], c);
    EXPECT_EQ(t.oemCollation[c], c);
  }
}

TEST(LocaleTablesTest, InstalledTablesReplaceTheDefault) {
  LocaleTables shouting = defaultLocaleTables();
  shouting.upper['a'] = '!';
  installLocaleTables(&shouting);
  EXPECT_EQ(toUpper('a'), '!');
  // Undone before the local tables go out of scope, and so that later tests see the default again.
  installLocaleTables(nullptr);
  EXPECT_EQ(toUpper('a'), 'A');
}

}  // namespace
}  // namespace vellico::runtime
