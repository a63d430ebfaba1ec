/*
 * Keeps a map from window handles to installed procedures and routes messages through it.
 * Installing changes the map; sending looks the handle up and calls what it finds, with
 * DefWindowProcA as the fallback. An entry whose window is gone stays until a later send to it or
 * a listing drops it.
 */
#include "platform/desktop/window_procedure.h"

#include <map>

#include "platform/desktop/window_handle.h"

namespace vellico::platform {
namespace {

// Only windows that had a procedure installed appear here; the rest use
// DefWindowProcA.
std::map<HWND, WNDPROC>& procedures() {
  static std::map<HWND, WNDPROC> instance;
  return instance;
}

WNDPROC currentProcedure(HWND window) {
  const auto it = procedures().find(window);
  return it == procedures().end() ? &DefWindowProcA : it->second;
}

}  // namespace

WNDPROC SetWindowLongA(HWND window, int index, WNDPROC procedure) {
  if (index != GWL_WNDPROC || procedure == nullptr || windowOfHandle(window) == nullptr) {
    return nullptr;
  }
  const WNDPROC previous = currentProcedure(window);
  // Erasing instead of storing the default keeps the map free of it, which hasWindowProcedure
  // relies on.
  if (procedure == &DefWindowProcA) {
    procedures().erase(window);
  } else {
    procedures()[window] = procedure;
  }
  return previous;
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam) {
  return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND, UINT message, WPARAM, LPARAM) {
  return message == kWmQueryEndSession ? 1 : 0;
}

LRESULT sendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (windowOfHandle(window) == nullptr) {
    procedures().erase(window);
    return 0;
  }
  // The pointer is fetched before the call, so a procedure may replace or remove itself while it
  // runs.
  return currentProcedure(window)(window, message, wParam, lParam);
}

bool hasWindowProcedure(HWND window) {
  return windowOfHandle(window) != nullptr && procedures().count(window) != 0;
}

std::vector<HWND> windowsWithProcedures() {
  std::vector<HWND> windows;
  for (auto it = procedures().begin(); it != procedures().end();) {
    if (windowOfHandle(it->first) == nullptr) {
      // erase returns the next entry, so only the other branch advances.
      it = procedures().erase(it);
    } else {
      windows.push_back(it->first);
      ++it;
    }
  }
  return windows;
}

}  // namespace vellico::platform
