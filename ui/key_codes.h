#pragma once

#include <cstdint>

class QEvent;

namespace vellico::ui {

// The code of one keystroke or mouse click. Keys are a Qt key value combined
// with its modifier bits (Qt::ControlModifier, ...); mouse clicks use codes
// above every Qt key so the two never collide.
using KeyCode = std::uint32_t;

inline constexpr KeyCode kNoKey = 0;
inline constexpr KeyCode kMouseLeft = 0x0200'0001;
inline constexpr KeyCode kMouseRight = 0x0200'0002;
inline constexpr KeyCode kMouseCenter = 0x0200'0003;
inline constexpr KeyCode kMouseLeft2 = 0x0200'0011;  // double click
inline constexpr KeyCode kMouseRight2 = 0x0200'0012;
inline constexpr KeyCode kMouseCenter2 = 0x0200'0013;

// Ctrl and an arrow key, the tree's alerted keys.
KeyCode ctrlRight();
KeyCode ctrlLeft();
// A key with modifiers, e.g. keyCode(Qt::Key_Right, Qt::ControlModifier).
KeyCode keyCode(int qtKey, int qtModifiers);

// The code of the last key pressed or mouse button clicked anywhere in the
// program, and the means to clear it (set kNoKey).
KeyCode lastKeyCode();
void setKeyCode(KeyCode code);

// Watches the application's input for lastKeyCode(); windows install it.
// REQUIRES: a QApplication exists.
void watchInput();

// The key code that an input event stands for, kNoKey for other events.
KeyCode keyCodeOf(const QEvent& event);

}  // namespace vellico::ui
