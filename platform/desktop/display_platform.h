// Which of Qt's display platforms the program runs on.
//
// Under Wayland a client sees no clipboard change while it has no focused
// window, which would silently stop the clipboard check. So when a Wayland
// session also offers an X server (XWayland) the program runs on Qt's xcb
// platform, unless the user picked one with QT_QPA_PLATFORM. Without
// XWayland it says once, on the terminal, that capture needs XWayland.
#pragma once

#include <functional>
#include <string>

namespace vellico::platform {

enum class DisplayPlatformChoice {
  kUserChoice,   // QT_QPA_PLATFORM is set: left alone
  kDefault,      // no Wayland session: Qt's own default
  kXWayland,     // Wayland with an X server: xcb chosen
  kWaylandOnly,  // Wayland without an X server: capture will not work
};

struct DisplayEnvironment {
  std::function<const char*(const char*)> variable;  // getenv
  std::function<bool(const std::string& display)> xServerReachable;
};

// Decides from the environment alone.
DisplayPlatformChoice chooseDisplayPlatform(const DisplayEnvironment& environment);

// True when an X server answers on `display` (":1", ":1.0", "unix:1"): its
// local socket accepts a connection. Remote displays ("host:0") count as
// reachable, since only a connection attempt by Qt could tell.
bool xServerReachable(const std::string& display);

// True when a Wayland compositor listens on `display` (WAYLAND_DISPLAY: a
// socket name in XDG_RUNTIME_DIR, or an absolute path).
bool waylandServerReachable(const std::string& display, const char* runtimeDirectory);

// Whether the program can have windows at all: some display answers, or the
// user chose Qt's platform (QT_QPA_PLATFORM), which then decides. Without
// one, Qt would abort the process while starting.
bool displayAvailable(const DisplayEnvironment& environment);

// The line that says so.
const char* noDisplayNotice();

// REQUIRES: called before the QApplication is created.
// Applies the choice for this process (sets QT_QPA_PLATFORM=xcb for
// kXWayland) and prints the XWayland notice for kWaylandOnly.
DisplayPlatformChoice prepareDisplayPlatform();

// The notice, for the help text too.
const char* clipboardCaptureNotice();

// True when prepareDisplayPlatform found that capture cannot work.
bool clipboardCaptureUnavailable();

// True when prepareDisplayPlatform set QT_QPA_PLATFORM itself; programs the
// layer starts do not inherit that choice.
bool displayPlatformForced();

}  // namespace vellico::platform
