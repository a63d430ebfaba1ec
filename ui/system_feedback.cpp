/*
 * Sounds and counts beeps, and switches one application-wide wait cursor on and off.
 */
#include "ui/system_feedback.h"

#include <QApplication>
#include <QCursor>

namespace vellico::ui {
namespace {

int beeps = 0;
bool wait_cursor = false;

}  // namespace

void beep() {
  ++beeps;
  QApplication::beep();
}

int beepCount() {
  return beeps;
}

void setWaitCursor(bool on) {
  // Qt stacks override cursors, so two pushes would need two restores.
  if (on == wait_cursor) return;
  wait_cursor = on;
  if (on) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QApplication::restoreOverrideCursor();
  }
}

bool waitCursorShown() {
  return wait_cursor;
}

}  // namespace vellico::ui
