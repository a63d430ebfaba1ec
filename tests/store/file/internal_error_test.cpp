#include "store/internal_error.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/store/file/internal_error_probe.h"

namespace vellico::store {
namespace {

TEST(InternalError, DefaultReportGoesToStderrAndEndsWithCodeTwo) {
  EXPECT_EXIT(internalError(1482), ::testing::ExitedWithCode(2),
              "Runtime error: Internal error : store line 1482\n");
}

TEST(InternalError, HookSeesCaptionTextAndNumberThenProcessEnds) {
  EXPECT_EXIT(
      {
        setInternalErrorHook([](int line, const std::string& caption, const std::string& text) {
          std::fprintf(stderr, "[%d|%s|%s]", line, caption.c_str(), text.c_str());
        });
        internalError(2174);
      },
      ::testing::ExitedWithCode(2),
      "\\[2174\\|Runtime error\\|Internal error : store line 2174\\]");
}

TEST(InternalError, ProbeObservesTheNumberAndRestoresThePreviousHook) {
  EXPECT_EQ(testing::internalErrorOf([] { internalError(696); }), 696);
  EXPECT_EQ(testing::internalErrorOf([] {}), 0);
  // The stderr report is back once the probe is gone.
  EXPECT_EXIT(internalError(814), ::testing::ExitedWithCode(2), "store line 814");
}

}  // namespace
}  // namespace vellico::store
