// The data layer without a window system: a warning reaches the user
// through the box hook the application installs, and without one through
// stderr, answered by its default button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/standard_warning.h"
#include "data/warning_catalogue.h"
#include "runtime/error_state.h"

namespace vellico::data {
namespace {

struct Halted {
  std::string text;
};

class WarningBoxHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::errorState().clear();
    setHaltHook([](std::string_view text) { throw Halted{std::string(text)}; });
  }
  void TearDown() override {
    setWarningBoxHook({});
    setHaltHook({});
    runtime::errorState().clear();
  }
};

struct Shown {
  std::string caption;
  std::string text;
  WarningIcon icon;
  int buttons;
  int defaultButton;
};

TEST_F(WarningBoxHookTest, TheHookShowsTheCatalogueEntryAndItsAnswerIsReturned) {
  std::vector<Shown> shown;
  setWarningBoxHook([&](const WarningBox& box) {
    shown.push_back({std::string(box.caption), std::string(box.text), box.icon, box.buttons,
                     box.defaultButton});
    return kButtonNo;
  });
  const Warning expected = *warningFor(16, "", "", "", errorText(), 0);
  EXPECT_EQ(standardWarning(16), kButtonNo);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, expected.caption);
  EXPECT_EQ(shown[0].text, expected.text);
  EXPECT_EQ(shown[0].icon, expected.icon);
  EXPECT_EQ(shown[0].buttons, expected.buttons);
  EXPECT_EQ(shown[0].defaultButton, expected.defaultButton);
}

TEST_F(WarningBoxHookTest, AHaltShowsTheStopBoxThroughTheHook) {
  std::vector<Shown> shown;
  setWarningBoxHook([&](const WarningBox& box) {
    shown.push_back({std::string(box.caption), std::string(box.text), box.icon, box.buttons,
                     box.defaultButton});
    return kButtonOk;
  });
  try {
    halt("Cannot go on");
    FAIL() << "halt returned";
  } catch (const Halted& h) {
    EXPECT_EQ(h.text, "Cannot go on");
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Halt");
  EXPECT_EQ(shown[0].text, "Cannot go on");
  EXPECT_EQ(shown[0].icon, WarningIcon::Stop);
  EXPECT_EQ(shown[0].buttons, kButtonOk);
}

TEST_F(WarningBoxHookTest, WithoutAHookTheBoxGoesToStderrAnsweredByItsDefault) {
  const Warning expected = *warningFor(16, "", "", "", errorText(), 0);
  ::testing::internal::CaptureStderr();
  const std::int32_t pressed = standardWarning(16);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(pressed, expected.defaultButton);
  EXPECT_NE(printed.find(expected.caption), std::string::npos) << printed;
}

}  // namespace
}  // namespace vellico::data
