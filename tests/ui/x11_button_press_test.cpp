#include "ui/x11_button_press.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace vellico::ui {
namespace {

using Event = std::array<std::uint8_t, 32>;

Event eventOf(std::uint8_t responseType) {
  Event event{};
  event[0] = responseType;
  return event;
}

void put32(Event& event, std::size_t at, std::uint32_t value) {
  std::memcpy(event.data() + at, &value, sizeof value);  // the server's order is the client's
}

void put16(Event& event, std::size_t at, std::uint16_t value) {
  std::memcpy(event.data() + at, &value, sizeof value);
}

TEST(X11ButtonPress, ReadsTheWindowOfCoreAndXInputPresses) {
  Event core = eventOf(4);  // ButtonPress
  put32(core, 12, 0x00A00011);
  EXPECT_EQ(pressedX11Window("xcb_generic_event_t", core.data()), 0x00A00011u);

  Event sent = core;
  sent[0] = 4 | 0x80;  // sent by another client: still a press
  EXPECT_EQ(pressedX11Window("xcb_generic_event_t", sent.data()), 0x00A00011u);

  Event xinput = eventOf(35);  // a generic event of the XInput extension
  xinput[1] = 131;
  put16(xinput, 8, 4);  // XI_ButtonPress
  put32(xinput, 24, 0x00C00022);
  EXPECT_EQ(pressedX11Window("xcb_generic_event_t", xinput.data()), 0x00C00022u);
}

TEST(X11ButtonPress, OtherEventsAndOtherPlatformsNameNoWindow) {
  Event release = eventOf(5);  // ButtonRelease
  put32(release, 12, 0x00A00011);
  Event motion = eventOf(35);
  put16(motion, 8, 6);  // XI_Motion
  put32(motion, 24, 0x00C00022);
  Event press = eventOf(4);
  put32(press, 12, 0x00A00011);

  EXPECT_EQ(pressedX11Window("xcb_generic_event_t", release.data()), 0u);
  EXPECT_EQ(pressedX11Window("xcb_generic_event_t", motion.data()), 0u);
  EXPECT_EQ(pressedX11Window("windows_generic_MSG", press.data()), 0u);
  EXPECT_EQ(pressedX11Window("xcb_generic_event_t", nullptr), 0u);
}

}  // namespace
}  // namespace vellico::ui
