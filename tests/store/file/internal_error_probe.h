// Turns the store's internal-error report into an exception, so a test can
// see which check failed instead of the process ending.
#pragma once

#include <string>

#include "store/internal_error.h"

namespace vellico::store::testing {

struct InternalErrorRaised {
  int line;
};

class InternalErrorProbe {
 public:
  InternalErrorProbe() {
    previous_ = setInternalErrorHook(
        [](int line, const std::string&, const std::string&) { throw InternalErrorRaised{line}; });
  }
  ~InternalErrorProbe() { setInternalErrorHook(previous_); }
  InternalErrorProbe(const InternalErrorProbe&) = delete;
  InternalErrorProbe& operator=(const InternalErrorProbe&) = delete;

 private:
  InternalErrorHook previous_;
};

// The number of the internal error `action` raises, or 0 when it raises none.
template <typename Action>
int internalErrorOf(Action&& action) {
  InternalErrorProbe probe;
  try {
    action();
  } catch (const InternalErrorRaised& raised) {
    return raised.line;
  }
  return 0;
}

}  // namespace vellico::store::testing
