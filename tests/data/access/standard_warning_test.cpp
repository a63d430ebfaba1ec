#include "data/standard_warning.h"

#include <gtest/gtest.h>

#include <QMessageBox>

#include "data/warning_catalogue.h"
#include "runtime/error_state.h"
#include "tests/data/access/box_reader.h"
#include "tests/data/access/data_access_fixture.h"
#include "ui/message_box.h"

namespace vellico::data::testing {
namespace {

std::vector<int> codesOf(int set) {
  std::vector<int> codes;
  for (int code = 1; code <= 128; code <<= 1) {
    if ((set & code) != 0) codes.push_back(code);
  }
  return codes;
}

QMessageBox::Icon qtIconOf(WarningIcon icon) {
  return icon == WarningIcon::Question ? QMessageBox::Question : QMessageBox::Warning;
}

void expectHaltBox(const SeenBox& box, const std::string& text) {
  EXPECT_EQ(box.caption, "Halt");
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, std::vector<int>{1});
  EXPECT_EQ(box.defaultButton, 1);
}

using StandardWarningTest = DataAccessTest;

TEST_F(StandardWarningTest, EveryWarningShowsItsBoxAndEndsAsTheCatalogueSays) {
  for (int id = kFirstWarning; id <= kLastWarning; ++id) {
    SCOPED_TRACE(id);
    runtime::errorState().post(5);
    const Warning w = *warningFor(id, "Name", "Second", "Third", errorText(), 5);
    const int answer = w.defaultButton != 0 ? w.defaultButton : codesOf(w.buttons).front();
    BoxReader reader;
    reader.answer(answer);
    std::int32_t result = -1;
    std::string halted;
    try {
      result = standardWarning(id, "Name   ", "Second ", "Third ", "Fourth");
    } catch (const Halted& h) {
      halted = h.text;
    }
    ASSERT_GE(reader.boxes().size(), 1u);
    const SeenBox& box = reader.boxes()[0];
    EXPECT_EQ(box.caption, w.caption);
    EXPECT_EQ(box.text, w.text);
    EXPECT_EQ(box.text.find("Fourth"), std::string::npos);
    EXPECT_EQ(box.icon, qtIconOf(w.icon));
    EXPECT_EQ(box.buttons, codesOf(w.buttons));
    EXPECT_EQ(box.defaultButton, w.defaultButton);
    if (w.after == AfterBox::Halt) {
      EXPECT_EQ(halted, w.haltText);
      ASSERT_EQ(reader.boxes().size(), 2u);
      expectHaltBox(reader.boxes()[1], w.haltText);
    } else {
      EXPECT_EQ(halted, "");
      EXPECT_EQ(result, answer);
      EXPECT_EQ(reader.boxes().size(), 1u);
    }
    EXPECT_TRUE(reader.errors().empty());
  }
}

TEST_F(StandardWarningTest, ReturnsTheButtonThatClosedTheBox) {
  struct Case {
    int id;
    int pressed;
  };
  const Case cases[] = {{16, 2}, {16, 4}, {16, 64}, {18, 4}, {27, 1}, {27, 64}, {32, 1}, {33, 2}};
  for (const Case& c : cases) {
    BoxReader reader;
    reader.answer(c.pressed);
    EXPECT_EQ(standardWarning(c.id, "help.txt"), c.pressed) << c.id;
    EXPECT_TRUE(reader.errors().empty());
  }
}

TEST_F(StandardWarningTest, TheKeyQuestionHaltsOnNoAndOtherwiseReturnsYes) {
  {
    BoxReader reader;
    reader.answer(ui::kButtonYes);
    EXPECT_EQ(standardWarning(2, "FOL:KEYFOLDER"), ui::kButtonYes);
  }
  BoxReader reader;
  reader.answer(ui::kButtonNo);
  try {
    standardWarning(2, "FOL:KEYFOLDER");
    ADD_FAILURE() << "No did not halt";
  } catch (const Halted& h) {
    EXPECT_EQ(h.text, "Invalid Key!");
  }
  ASSERT_EQ(reader.boxes().size(), 2u);
  expectHaltBox(reader.boxes()[1], "Invalid Key!");
}

TEST_F(StandardWarningTest, ANumberOutsideTheCatalogueShowsNothing) {
  BoxReader reader;
  EXPECT_EQ(standardWarning(0), 0);
  EXPECT_EQ(standardWarning(37, "x"), 0);
  EXPECT_TRUE(reader.boxes().empty());
}

TEST_F(StandardWarningTest, TheErrorTextComesFromTheErrorStateOfTheFailedCall) {
  struct Case {
    const char* what;
    void (*post)();
    const char* text;
  };
  const Case cases[] = {
      {"general", [] { runtime::errorState().post(2); },
       "File (FOLDER) could not be opened.  Error: File Not Found (2)."},
      {"the store's own", [] { runtime::errorState().postDriverError("Log damaged  ", "L7  "); },
       "File (FOLDER) could not be opened.  Error: Log damaged (L7)."},
  };
  for (const Case& c : cases) {
    c.post();
    BoxReader reader;
    standardWarning(30, "FOLDER   ");
    ASSERT_EQ(reader.boxes().size(), 1u) << c.what;
    EXPECT_EQ(reader.boxes()[0].text, c.text) << c.what;
  }
}

TEST_F(StandardWarningTest, AHaltEndsTheProcessWithExitCodeZero) {
  EXPECT_EXIT(
      {
        setHaltHook({});
        BoxReader reader;
        runtime::errorState().post(47);
        standardWarning(1, "FOLDER");
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vellico::data::testing
