/*
 * Tests the hook that peekMessages calls: absent, installed, removed, and replaced from within its
 * own call.
 */
#include "runtime/message_pump.h"

#include <gtest/gtest.h>

namespace vellico::runtime {
namespace {

TEST(MessagePumpTest, CallsTheInstalledHookAndNothingWithout) {
  peekMessages();  // the default does nothing and must not fail
  int calls = 0;
  setMessagePeekHook([&calls] { ++calls; });
  peekMessages();
  peekMessages();
  EXPECT_EQ(calls, 2);
  setMessagePeekHook({});
  peekMessages();
  EXPECT_EQ(calls, 2);
}

TEST(MessagePumpTest, HookMayReplaceItselfWhileRunning) {
  int first = 0;
  int second = 0;
  // The new hook first runs at the next peek, or second would reach 2.
  setMessagePeekHook([&] {
    ++first;
    setMessagePeekHook([&second] { ++second; });
  });
  peekMessages();
  peekMessages();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  // Removed before the counters it refers to go out of scope.
  setMessagePeekHook({});
}

}  // namespace
}  // namespace vellico::runtime
