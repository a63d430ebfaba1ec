// The read-only view: records in key order, optionally filtered, through
// driver operations only.
#include "store/table_view.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/store/key/key_fixture.h"
#include "tests/textdrv/text_declaration.h"

namespace vellico::store::testing {
namespace {

class TableViewTest : public KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    // Key 0: NAME unique, case-insensitive, optional; key 1: CODE with duplicates.
    t_ = &plainTable("VIEW", {{1}, {2}},
                     {KeyAttribute::kNoCase | KeyAttribute::kOptional, KeyAttribute::kDuplicates});
    Create(t_->table);
    Open(t_->table, 0x42);
    // The records are added in an order that matches neither key, so each reading order can be
    // told apart. "" and "home" share code 2 to exercise the duplicates.
    for (auto [name, code] :
         {std::pair{"Work", 3}, {"[misc]", 1}, {"", 2}, {"home", 2}, {"Zoo", 9}}) {
      ASSERT_EQ(add(*t_, name, code), 0);
    }
  }

  // Names the view delivers, then the error that ended it.
  std::pair<std::vector<std::string>, std::int32_t> read(TableView& view) {
    // `next()` leaves each record in the table's own buffer, so the name has to be taken before
    // the following call.
    std::vector<std::string> names;
    std::int32_t error = 0;
    while ((error = view.next()) == 0) names.push_back(plainName(*t_));
    return {names, error};
  }

  TestTable* t_ = nullptr;
};

TEST_F(TableViewTest, DeliversTheRecordsInKeyOrderWithOrWithoutAFilter) {
  struct Case {
    std::size_t key;
    const char* filter;
    std::vector<std::string> names;
  };
  // Field names in a filter match in either case, and a filter of blanks alone accepts everything.
  // In the OR case "[misc]" has code 1 and passes by its name only, while "home" with code 2 fails
  // both halves.
  const std::vector<Case> cases = {
      {0, "", {"[misc]", "home", "Work", "Zoo"}},  // the blank name is not in the key
      {0, "   ", {"[misc]", "home", "Work", "Zoo"}},
      {1, "", {"[misc]", "", "home", "Work", "Zoo"}},
      {1, "CODE = 2", {"", "home"}},
      {0, "code >= 3 OR name = '[misc]'", {"[misc]", "Work", "Zoo"}},
      {0, "CODE > 100", {}},
  };
  for (const Case& c : cases) {
    TableView view(t_->table, &key(*t_, c.key));
    view.setFilter(c.filter);
    ASSERT_EQ(view.open(), 0) << c.filter;
    const auto [names, error] = read(view);
    EXPECT_EQ(names, c.names) << c.filter;
    EXPECT_EQ(error, 33) << c.filter;
    // The end is reported twice: as the result of `next()` and in the runtime's error state.
    EXPECT_EQ(runtime::errorState().code(), 33) << c.filter;
    view.close();
  }
  // Without a key the records come in the order they were added, and the blank name is among them.
  TableView inRecordOrder(t_->table, nullptr);
  ASSERT_EQ(inRecordOrder.open(), 0);
  EXPECT_EQ(read(inRecordOrder).first,
            (std::vector<std::string>{"Work", "[misc]", "", "home", "Zoo"}));
}

TEST_F(TableViewTest, AtTheEndTheBufferHoldsTheRecordDeliveredLast) {
  TableView view(t_->table, &key(*t_, 0));
  // "Zoo" has code 9 and is last in the name key, so the view must read it before it can report
  // the end.
  view.setFilter("CODE < 5");
  ASSERT_EQ(view.open(), 0);
  EXPECT_EQ(read(view).first, (std::vector<std::string>{"[misc]", "home", "Work"}));
  // "Zoo" was read past and refused by the filter; it does not stay behind.
  EXPECT_EQ(plainName(*t_), "Work");
  // Asking again after the end gives 33 again and leaves the buffer alone.
  EXPECT_EQ(view.next(), 33);
  EXPECT_EQ(plainName(*t_), "Work");
}

TEST_F(TableViewTest, BadFiltersAndClosedTablesFailToOpen) {
  struct Case {
    const char* filter;
    const char* messagePart;
  };
  const std::vector<Case> cases = {
      {"CODE =", "expected a field name"},
      {"NOSUCH = 1", "no field named NOSUCH"},
      {"(CODE = 1", "expected ')'"},
  };
  for (const Case& c : cases) {
    TableView view(t_->table, &key(*t_, 0));
    view.setFilter(c.filter);
    // A bad filter is reported by `open()`, not by `setFilter()`; the text of the error is then in
    // `filterError()`.
    EXPECT_EQ(view.open(), 76) << c.filter;
    EXPECT_EQ(runtime::errorState().code(), 76) << c.filter;
    EXPECT_NE(view.filterError().find(c.messagePart), std::string::npos)
        << c.filter << " gave " << view.filterError();
    EXPECT_FALSE(view.isOpen());
    EXPECT_EQ(view.next(), 33) << "a view that did not open delivers nothing";
  }
  // Closed only after the loop, because the filter cases need an open table to fail for their own
  // reason. With no filter set, the closed table alone causes the 37.
  Close(t_->table);
  TableView view(t_->table, &key(*t_, 0));
  EXPECT_EQ(view.open(), 37);
  EXPECT_FALSE(view.isOpen());
}

TEST_F(TableViewTest, WorksOverAnotherDriver) {
  {
    // The inner block ends the stream's life, so the lines are written out before the driver opens
    // the file.
    std::ofstream file(path("LINES.TXT"));
    file << "alpha\r\nbeta\r\ngamma\r\ndelta\r\n";
  }
  textdrv::testing::TextDeclaration text(path("LINES.TXT"), 20);
  // The comma makes the call run first, so the error compared is the one it left.
  ASSERT_EQ((text.call(Op::Open, 0x40), textdrv::testing::TextDeclaration::error()), 0);
  TableView view(text.table, nullptr);
  // "alpha" sorts below 'b' and is refused, "beta" passes because it is longer than 'b', and
  // "gamma" is excluded by name.
  view.setFilter("ASC1:STRING > 'b' AND NOT ASC1:STRING = 'gamma'");
  ASSERT_EQ(view.open(), 0) << view.filterError();
  std::vector<std::string> lines;
  std::int32_t error = 0;
  while ((error = view.next()) == 0) lines.push_back(text.line());
  EXPECT_EQ(error, 33);
  EXPECT_EQ(lines, (std::vector<std::string>{"beta", "delta"}));
  EXPECT_EQ(text.line(), "delta");
}

}  // namespace
}  // namespace vellico::store::testing
