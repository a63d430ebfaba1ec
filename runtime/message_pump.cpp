#include "runtime/message_pump.h"

#include <utility>

namespace vellico::runtime {

namespace {
MessagePeekHook& installedHook() {
  static MessagePeekHook hook;
  return hook;
}
}  // namespace

void setMessagePeekHook(MessagePeekHook hook) {
  installedHook() = std::move(hook);
}

void peekMessages() {
  // A copy, so that a hook may replace itself while it runs.
  if (MessagePeekHook hook = installedHook()) hook();
}

}  // namespace vellico::runtime
