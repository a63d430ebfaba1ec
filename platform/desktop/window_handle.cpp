/*
 * Hands out numbers for top-level widgets and resolves them through one shared table, whose weak
 * pointers turn null when Qt destroys a widget.
 */
#include "platform/desktop/window_handle.h"

#include <QPointer>
#include <QWidget>
#include <unordered_map>

namespace vellico::platform {
namespace {

struct HandleTable {
  std::unordered_map<HWND, QPointer<QWidget>> widgets;
  HWND last = 0;
};

HandleTable& table() {
  static HandleTable instance;
  return instance;
}

}  // namespace

HWND windowHandle(QWidget* window) {
  if (window == nullptr) return 0;
  QWidget* top = window->window();
  HandleTable& t = table();
  // Handles are few (one per window the program opens), so a scan is enough.
  for (auto it = t.widgets.begin(); it != t.widgets.end();) {
    // Dead entries are dropped only as far as the scan gets; a match ends it early.
    if (it->second.isNull()) {
      it = t.widgets.erase(it);
    } else if (it->second.data() == top) {
      return it->first;
    } else {
      ++it;
    }
  }
  // Incrementing first makes the first handle 1, so 0 stays free for a null window.
  const HWND handle = ++t.last;
  t.widgets.emplace(handle, top);
  return handle;
}

QWidget* windowOfHandle(HWND handle) {
  const auto it = table().widgets.find(handle);
  return it == table().widgets.end() ? nullptr : it->second.data();
}

}  // namespace vellico::platform
