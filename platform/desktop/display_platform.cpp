/*
 * Decides which Qt platform to use by reading environment variables and trying to connect to local
 * display sockets. chooseDisplayPlatform reaches the environment only through the functions it is
 * given; prepareDisplayPlatform supplies the real ones, applies the result to the process and
 * records it in two file-level flags. The query functions return those flags, which read false
 * until it has run.
 */
#include "platform/desktop/display_platform.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vellico::platform {
namespace {

bool captureUnavailable = false;
bool platformForced = false;

// A variable set to an empty string counts as unset.
bool isSet(const char* value) {
  return value != nullptr && *value != '\0';
}

// The display number of a local display name, or -1.
int localDisplayNumber(const std::string& display) {
  std::string rest;
  if (display.rfind(':', 0) == 0) {
    rest = display.substr(1);
  } else if (display.rfind("unix:", 0) == 0) {
    rest = display.substr(5);
  } else {
    return -1;
  }
  const std::size_t dot = rest.find('.');
  if (dot != std::string::npos) rest.resize(dot);
  // At most six digits keeps atoi within the range of int. ":1.0" arrives here as "1"; an empty or
  // non-numeric rest is refused.
  if (rest.empty() || rest.size() > 6 || rest.find_first_not_of("0123456789") != rest.npos) {
    return -1;
  }
  return std::atoi(rest.c_str());
}

bool connects(const std::string& path, bool abstract) {
  // Non-blocking, so a busy or stuck server cannot hold up the start; a
  // full backlog (EAGAIN) still shows that a server listens there.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;
  // The length is not checked here, so `path` must leave one byte of sun_path free. The X socket
  // path has at most 22 characters, and the Wayland caller tests its own path first.
  std::memcpy(address.sun_path + offset, path.c_str(), path.size());
  // An abstract name starts with a zero byte and ends where the length says, so no terminator is
  // counted; a file path counts its terminator. For "/tmp/.X11-unix/X1" either form adds 18 bytes.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             path.size() + (abstract ? 0 : 1));
  // errno is read before close(), which may overwrite it.
  const bool ok =
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 || errno == EAGAIN;
  ::close(fd);
  return ok;
}

}  // namespace

bool xServerReachable(const std::string& display) {
  if (display.empty()) return false;
  const int number = localDisplayNumber(display);
  if (number >= 0) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    return connects(path, true) || connects(path, false);
  }
  // Reached when no local number was parsed: ":x" is local but malformed and fails, "host:0"
  // passes, and a name without a colon fails.
  const bool local = display.rfind(':', 0) == 0 || display.rfind("unix:", 0) == 0;
  return !local && display.find(':') != std::string::npos;
}

bool waylandServerReachable(const std::string& display, const char* runtimeDirectory) {
  if (display.empty()) return false;
  std::string path = display;
  if (display.front() != '/') {
    if (!isSet(runtimeDirectory)) return false;
    path = std::string(runtimeDirectory) + "/" + display;
  }
  // A path exactly as long as sun_path is refused too, since its terminator needs a byte.
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return false;
  return connects(path, false);
}

bool displayAvailable(const DisplayEnvironment& environment) {
  if (isSet(environment.variable("QT_QPA_PLATFORM"))) return true;
  const char* display = environment.variable("DISPLAY");
  if (isSet(display) && environment.xServerReachable(display)) return true;
  const char* wayland = environment.variable("WAYLAND_DISPLAY");
  return isSet(wayland) && waylandServerReachable(wayland, environment.variable("XDG_RUNTIME_DIR"));
}

const char* noDisplayNotice() {
  return "vellico: no display: set DISPLAY or WAYLAND_DISPLAY";
}

DisplayPlatformChoice chooseDisplayPlatform(const DisplayEnvironment& environment) {
  if (isSet(environment.variable("QT_QPA_PLATFORM"))) return DisplayPlatformChoice::kUserChoice;
  // Without a Wayland session the X server is not probed, even when DISPLAY is set.
  if (!isSet(environment.variable("WAYLAND_DISPLAY"))) return DisplayPlatformChoice::kDefault;
  const char* display = environment.variable("DISPLAY");
  if (isSet(display) && environment.xServerReachable(display)) {
    return DisplayPlatformChoice::kXWayland;
  }
  return DisplayPlatformChoice::kWaylandOnly;
}

const char* clipboardCaptureNotice() {
  return "Vellico: capturing copied web addresses needs XWayland in a Wayland session; "
         "no X server was found, so copied addresses will not be offered.";
}

bool clipboardCaptureUnavailable() {
  return captureUnavailable;
}

bool displayPlatformForced() {
  return platformForced;
}

DisplayPlatformChoice prepareDisplayPlatform() {
  const DisplayPlatformChoice choice = chooseDisplayPlatform(
      {[](const char* name) { return static_cast<const char*>(std::getenv(name)); },
       [](const std::string& display) { return xServerReachable(display); }});
  if (choice == DisplayPlatformChoice::kXWayland) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    platformForced = true;
  } else if (choice == DisplayPlatformChoice::kWaylandOnly && !captureUnavailable) {
    std::fprintf(stderr, "%s\n", clipboardCaptureNotice());
  }
  // Set after the test above has read the old value, so a repeated call with the same outcome does
  // not print the notice again.
  captureUnavailable = choice == DisplayPlatformChoice::kWaylandOnly;
  return choice;
}

}  // namespace vellico::platform
