/*
 * Checks filter texts in two steps: parse turns a text into an expression or returns false with a
 * message, and evaluate then works out its truth by asking a callback for field values. The
 * callback stands for one fixed record, so the expected results follow from its four values. The
 * tests cover accepted texts, refused texts, size and depth bounds, and fields the record lacks.
 * Each parsed text gets its own expression object, so no result depends on an earlier parse.
 */
#include "runtime/filter_expression.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vellico::runtime {
namespace {

// A record: NAME 'Paris  ' (blank padded), AGE 42, CODE -3, NOTE all blanks.
std::optional<FilterValue> sample(std::string_view name) {
  // Upper-casing a copy lets cus:name and CUS:NAME reach the same value. The cast to unsigned char
  // is needed because toupper is undefined for negative char values.
  std::string n(name);
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n == "CUS:NAME") return FilterValue::ofText("Paris  ");
  if (n == "CUS:AGE") return FilterValue::ofNumber(42);
  if (n == "CUS:CODE") return FilterValue::ofNumber(-3);
  if (n == "CUS:NOTE") return FilterValue::ofText("    ");
  // An empty optional says the record has no such field, unlike CUS:NOTE, which exists but is
  // blank.
  return std::nullopt;
}

TEST(FilterExpressionTest, EvaluatesComparisonsAndLogic) {
  struct Case {
    const char* text;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"CUS:NAME = 'Paris'", true},   // trailing blanks ignored
      {"CUS:NAME = 'paris'", false},  // case-sensitive
      {"cus:name = \"Paris\"", true},
      {"CUS:NAME <> 'Paris'", false},
      {"CUS:NAME < 'Rome'", true},
      {"CUS:NAME > 'Rome'", false},
      {"CUS:AGE = 42", true},
      {"CUS:AGE >= 42.0", true},
      {"CUS:AGE > 42", false},
      {"CUS:AGE <= 41.5", false},
      {"CUS:AGE > 9", true},  // numbers compare as numbers, not as texts
      {"CUS:CODE < -2", true},
      {"CUS:CODE = -3", true},
      {"CUS:CODE > CUS:AGE", false},
      {"CUS:AGE = 42 AND CUS:NAME = 'Paris'", true},
      {"CUS:AGE = 41 AND CUS:NAME = 'Paris'", false},
      {"CUS:AGE = 41 OR CUS:NAME = 'Paris'", true},
      {"NOT CUS:AGE = 41", true},
      {"not (CUS:AGE = 42 or CUS:AGE = 41)", false},
      {"CUS:AGE = 41 OR CUS:AGE = 42 AND CUS:NAME = 'Rome'", false},  // AND binds first
      {"(CUS:AGE = 41 OR CUS:AGE = 42) AND CUS:NAME = 'Paris'", true},
      {"CUS:AGE = 42 & ~(CUS:NAME = 'Rome') | CUS:CODE = 0", true},
      {"CUS:NOTE", false},  // a lone blank text is false
      {"CUS:NAME", true},
      {"CUS:AGE", true},
      {"NOT CUS:NOTE", true},
      {"'it''s' = \"it's\"", true},
      {"CUS:NAME = 'Paris' AND NOT NOT CUS:AGE = 42", true},
  };
  for (const Case& c : cases) {
    FilterExpression e;
    std::string error;
    // Stops the test on a failed parse, since an expression without content would evaluate to
    // false and could match a false case by accident.
    ASSERT_TRUE(e.parse(c.text, error)) << c.text << ": " << error;
    EXPECT_EQ(e.evaluate(sample), c.expected) << c.text;
  }
}

TEST(FilterExpressionTest, RefusesTextsItCannotParseWithAMessage) {
  struct Case {
    const char* text;
    const char* messagePart;
  };
  const std::vector<Case> cases = {
      {"", "empty"},
      {"   ", "empty"},
      {"CUS:NAME = 'Paris", "closing quote"},
      {"CUS:NAME = ", "expected a field name"},
      {"= 3", "expected a field name"},
      {"CUS:AGE = 3 AND", "expected a field name"},
      {"(CUS:AGE = 3", "expected ')'"},
      {"CUS:AGE = 3)", "unexpected ')'"},
      {"CUS:AGE == 3", "expected a field name"},
      {"CUS:AGE = 3 CUS:AGE", "unexpected operand"},
      {"CUS:AGE ! 3", "unexpected character '!'"},
      {"CUS:AGE = 3x", "malformed number"},
      {"CUS:AGE = 1.2.3", "malformed number"},
  };
  for (const Case& c : cases) {
    FilterExpression e;
    std::string error;
    EXPECT_FALSE(e.parse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.messagePart), std::string::npos) << c.text << " gave: " << error;
    // A refused text must leave nothing half built behind: the expression stays empty and
    // evaluates to false.
    EXPECT_TRUE(e.empty()) << c.text;
    EXPECT_FALSE(e.evaluate(sample)) << c.text;
  }
}

TEST(FilterExpressionTest, HostileNestingAndLengthAreRefusedNotCrashing) {
  std::string error;
  FilterExpression deep;
  // No operand ever follows the parentheses, so the depth bound has to strike before the missing
  // field name is noticed.
  EXPECT_FALSE(deep.parse(std::string(500, '('), error));
  EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;

  std::string nots;
  // This text has 1207 characters, fewer than the 4527 of the chain accepted below, so its length
  // is not what gets it refused.
  for (int i = 0; i < 300; ++i) nots += "NOT ";
  nots += "CUS:AGE";
  FilterExpression manyNots;
  EXPECT_FALSE(manyNots.parse(nots, error));

  std::string chain = "CUS:AGE = 1";
  // The chain is flat but 45011 characters long, so the message must name the length and not the
  // nesting.
  for (int i = 0; i < 3000; ++i) chain += " OR CUS:AGE = 1";
  FilterExpression longChain;
  EXPECT_FALSE(longChain.parse(chain, error));
  EXPECT_NE(error.find("longer than"), std::string::npos) << error;

  // Within the bounds a long chain works.
  std::string fine = "CUS:AGE = 1";
  // With AGE 42 these comparisons are all false; only the last one, added below, can make the
  // result true.
  for (int i = 0; i < 300; ++i) fine += " OR CUS:AGE = 1";
  fine += " OR CUS:AGE = 42";
  FilterExpression ok;
  ASSERT_TRUE(ok.parse(fine, error)) << error;
  EXPECT_TRUE(ok.evaluate(sample));
}

TEST(FilterExpressionTest, ReportsFieldNamesAndUnknownFields) {
  FilterExpression e;
  std::string error;
  ASSERT_TRUE(e.parse("CUS:AGE > 1 AND (cus:age < 100 OR CUS:CITY = 'x')", error)) << error;
  // CUS:AGE and cus:age are listed once, in upper case.
  EXPECT_EQ(e.fieldNames(), (std::vector<std::string>{"CUS:AGE", "CUS:CITY"}));
  std::string unknown;
  EXPECT_TRUE(e.evaluate(sample, &unknown));
  EXPECT_EQ(unknown, "") << "short-circuit: CUS:CITY was never looked at";
  FilterExpression f;
  ASSERT_TRUE(f.parse("CUS:CITY = 'x' OR CUS:AGE = 42", error));
  // The unknown field makes the whole result false, although CUS:AGE = 42 alone would satisfy the
  // OR.
  EXPECT_FALSE(f.evaluate(sample, &unknown));
  EXPECT_EQ(unknown, "CUS:CITY");
}

}  // namespace
}  // namespace vellico::runtime
