/*
 * Sorts a raw event into core press, XInput 2 press or neither by its type codes, then reads the
 * window from that layout's own place.
 */
#include "ui/x11_button_press.h"

#include <xcb/xcb.h>

#include <cstring>

namespace vellico::ui {
namespace {

constexpr std::uint16_t kXiButtonPress = 4;
constexpr std::size_t kXiEventWindowOffset = 24;

}  // namespace

std::uint32_t pressedX11Window(const QByteArray& type, const void* message) {
  if (type != "xcb_generic_event_t" || message == nullptr) return XCB_WINDOW_NONE;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // A sent core press, 0x84, becomes 4 here and matches below.
  const std::uint8_t kind = event->response_type & 0x7F;
  if (kind == XCB_BUTTON_PRESS) {
    return static_cast<const xcb_button_press_event_t*>(message)->event;
  }
  if (kind == XCB_GE_GENERIC &&
      static_cast<const xcb_ge_generic_event_t*>(message)->event_type == kXiButtonPress) {
    xcb_window_t window = XCB_WINDOW_NONE;
    // Copies bytes 24 to 27, within the 32 guaranteed, without needing an XInput struct or an
    // aligned pointer.
    std::memcpy(&window, static_cast<const char*>(message) + kXiEventWindowOffset, sizeof window);
    return window;
  }
  return XCB_WINDOW_NONE;
}

}  // namespace vellico::ui
