/*
 * Computes a new window's outer frame: the size grows by the owner's frame margins, is centred
 * over the owner or the screen, and is then pushed back inside the available area.
 */
#include "ui/centred_placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vellico::ui {

QMargins guessedFrameMargins(const QWidget* owner) {
  if (owner == nullptr) return {};
  const QRect outer = owner->frameGeometry();
  const QRect inner = owner->geometry();
  return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                  outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

QRect centredFrame(const QSize& size, const QWidget* owner) {
  QScreen* screen = owner != nullptr ? owner->screen() : nullptr;
  // Without an owner, the screen under the mouse pointer is used, and the primary one if the
  // pointer is on none.
  if (screen == nullptr) screen = QGuiApplication::screenAt(QCursor::pos());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect available = screen->availableGeometry();
  const QRect over = owner != nullptr ? owner->frameGeometry() : available;
  QRect placed = QRect(QPoint(0, 0), size).marginsAdded(guessedFrameMargins(owner));
  placed.moveCenter(over.center());
  // The max keeps clamp's upper bound from falling below its lower one. On a screen spanning 0 to
  // 1919, a frame 2000 wide would give -81; it starts at 0 instead and overhangs on the right.
  placed.moveLeft(std::clamp(placed.left(), available.left(),
                             std::max(available.left(), available.right() - placed.width())));
  placed.moveTop(std::clamp(placed.top(), available.top(),
                            std::max(available.top(), available.bottom() - placed.height())));
  return placed;
}

}  // namespace vellico::ui
