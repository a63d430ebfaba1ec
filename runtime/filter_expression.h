// The expression service for index filters: a text such as
//
//   CUS:CITY = 'Paris' AND (CUS:AGE >= 18 OR NOT CUS:VIP = 0)
//
// is parsed once and then evaluated against any number of records through a
// callback that gives a field's value by name. Grammar (keywords and field
// names in any letter case):
//
//   expression := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | '(' expression ')' | comparison
//   comparison := operand [ op operand ]     a lone operand is true when it
//                                            is a nonzero number or a text
//                                            that is not all blanks
//   op         := '=' | '<>' | '<' | '<=' | '>' | '>='
//   operand    := field name | number | 'text' | "text"   (a doubled quote
//                                                          stands for itself)
//
// Two numbers compare as numbers; anything else compares as texts, byte by
// byte, case-sensitive, trailing blanks ignored on either side. The symbols
// &, | and ~ may stand for AND, OR and NOT.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellico::runtime {

struct FilterValue {
  bool isNumber = false;
  double number = 0;
  std::string text;

  static FilterValue ofNumber(double value) { return {true, value, {}}; }
  static FilterValue ofText(std::string value) { return {false, 0, std::move(value)}; }
};

// The value of the named field, or nothing when there is no such field.
using FilterFieldLookup = std::function<std::optional<FilterValue>(std::string_view name)>;

class FilterExpression {
 public:
  struct Node;

  FilterExpression();
  ~FilterExpression();
  FilterExpression(FilterExpression&&) noexcept;
  FilterExpression& operator=(FilterExpression&&) noexcept;

  // Parses `text`. On failure returns false and leaves a message naming
  // what was wrong and where in `error`; the expression is then empty.
  bool parse(std::string_view text, std::string& error);

  // The field names the expression uses, each once, as written.
  const std::vector<std::string>& fieldNames() const { return fieldNames_; }

  // True when the record the lookup describes passes. A field the lookup
  // does not know makes the result false and sets `unknownField`, if given.
  bool evaluate(const FilterFieldLookup& lookup, std::string* unknownField = nullptr) const;

  bool empty() const { return root_ == nullptr; }

 private:
  std::unique_ptr<Node> root_;
  std::vector<std::string> fieldNames_;
};

}  // namespace vellico::runtime
