// The hook through which long waits let the window system look at its queue.
//
// Lock waits that retry (a table lock with a time-out) call `peekMessages`
// between attempts; the application installs a hook that lets the window
// system process its pending events without removing anything. Without a
// hook, nothing happens.
#pragma once

#include <functional>

namespace vellico::runtime {

using MessagePeekHook = std::function<void()>;

// Installs `hook`; an empty hook restores the default, which does nothing.
void setMessagePeekHook(MessagePeekHook hook);
void peekMessages();

}  // namespace vellico::runtime
