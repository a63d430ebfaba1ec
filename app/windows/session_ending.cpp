#include "app/windows/session_ending.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace vellico::app {
namespace {

constexpr std::chrono::milliseconds kTimeLimit{1800};

bool ending = false;

}  // namespace

void endWithTheSession() {
  if (ending) return;
  ending = true;
  // A thread, not a timer: a loop that no longer waits runs no timers.
  std::thread([] {
    std::this_thread::sleep_for(kTimeLimit);
    std::_Exit(0);
  }).detach();
  QCoreApplication::exit(0);
}

}  // namespace vellico::app
