#include "runtime/os_error.h"

namespace vellico::runtime {

namespace {
// The program runs on one thread; tests that use threads keep their own value.
thread_local int lastError = 0;
}  // namespace

void recordOsError(int error) {
  lastError = error;
}

int lastOsError() {
  return lastError;
}

}  // namespace vellico::runtime
