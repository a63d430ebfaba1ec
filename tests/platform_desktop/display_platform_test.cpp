/*
 * Two questions are tested here: which display platform a set of environment variables leads to,
 * and whether an X server listens for a given display name. The first runs on made-up variables
 * and a made-up reachability answer, both handed in as callbacks, so the machine's real session
 * plays no part. The second needs a real listener, so it opens a local socket, probes it under
 * several spellings and probes again after closing it.
 */
#include "platform/desktop/display_platform.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

namespace vellico::platform {
namespace {

TEST(DisplayPlatformTest, ChoosesXcbUnderXWaylandUnlessTheUserChose) {
  struct Case {
    std::map<std::string, std::string> variables;
    bool xReachable;
    DisplayPlatformChoice expected;
  };
  const Case cases[] = {
      {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
       true,
       DisplayPlatformChoice::kUserChoice},
      {{{"DISPLAY", ":0"}}, true, DisplayPlatformChoice::kDefault},
      {{}, false, DisplayPlatformChoice::kDefault},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
       true,
       DisplayPlatformChoice::kXWayland},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
       false,
       DisplayPlatformChoice::kWaylandOnly},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true, DisplayPlatformChoice::kWaylandOnly},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
       true,
       DisplayPlatformChoice::kWaylandOnly},
  };
  for (const Case& c : cases) {
    // An absent key answers null, as an unset variable would, while a key with an empty value
    // answers an empty string. The returned pointer stays valid because the case table outlives
    // the call.
    DisplayEnvironment environment{[&c](const char* name) -> const char* {
                                     const auto it = c.variables.find(name);
                                     return it == c.variables.end() ? nullptr : it->second.c_str();
                                   },
                                   [&c](const std::string&) { return c.xReachable; }};
    // The pointer difference prints the row's index, since the rows have no names.
    EXPECT_EQ(chooseDisplayPlatform(environment), c.expected) << static_cast<int>(&c - cases);
  }
}

TEST(DisplayPlatformTest, AnXServerIsFoundByItsLocalSocket) {
  // A listening abstract socket under a display number nobody uses.
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(60000 + (::getpid() % 5000));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // Copying from the second byte leaves a zero in the first, which makes the name abstract, so no
  // file appears under /tmp.
  std::memcpy(address.sun_path + 1, path.c_str(), path.size());
  // The length must end exactly at the name, because further zero bytes would count as part of an
  // abstract name. For X60123 the path has 21 characters, so 22 bytes follow the offset.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())),
            0);
  ASSERT_EQ(::listen(fd, 1), 0);
  // The search runs from the end because the directory name .X11-unix holds an X too.
  const std::string number = path.substr(path.rfind('X') + 1);
  EXPECT_TRUE(xServerReachable(":" + number));
  EXPECT_TRUE(xServerReachable(":" + number + ".0"));
  EXPECT_TRUE(xServerReachable("unix:" + number));
  ::close(fd);
  EXPECT_FALSE(xServerReachable(":" + number));
  EXPECT_FALSE(xServerReachable(""));
  EXPECT_FALSE(xServerReachable(":abc"));
}

}  // namespace
}  // namespace vellico::platform
