// Which window an X server's mouse button press is for, read from the raw
// event that Qt's native event filter passes on under the xcb platform.
//
// Qt takes the mouse through XInput 2, whose events come as generic events:
//   offset  size  field (XI2 device event)
//        0     1  response_type  35, a generic event
//        1     1  extension      the XInput extension's opcode
//        8     2  event_type     4 for a button press
//       24     4  event          the window it is reported for
// and through the core protocol's ButtonPress (response type 4, its event
// window at offset 12) where XInput 2 is missing. The top bit of the
// response type marks an event sent by another client; it is ignored.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace vellico::ui {

// The pressed window's X id, or 0 when `message` is not a button press
// (or `type` is not "xcb_generic_event_t"). REQUIRES: `message` points to a
// whole xcb event of 32 bytes at least, as Qt delivers them.
std::uint32_t pressedX11Window(const QByteArray& type, const void* message);

}  // namespace vellico::ui
