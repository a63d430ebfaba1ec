// Where a window goes to open centred over the window it belongs to, or over
// the screen when it belongs to none that can be seen: window managers place
// a window without a described position at their own choice, often far from
// the window that opened it.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace vellico::ui {

// The frame of a window of `size` (without its frame) centred over
// `owner`'s frame, or over the available screen when `owner` is null; never
// off the screen. Before a window is mapped its frame is unknown, so the
// owner's frame margins stand for it.
QRect centredFrame(const QSize& size, const QWidget* owner);

// The frame that a window about to be mapped is taken to get: its owner's,
// none without one.
QMargins guessedFrameMargins(const QWidget* owner);

}  // namespace vellico::ui
