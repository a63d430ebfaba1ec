/*
 * Checks which Qt platform is chosen, whether a display is available at all, and what a started
 * program inherits of the choice. The first two tests pass in a DisplayEnvironment of two
 * functions, one looking up variables and one probing for X, so they leave the process's own
 * variables alone. The later ones call the real probe or prepareDisplayPlatform(), with a
 * listening socket in the X server's place where one is needed. Tests that change real variables
 * hold a SavedVariables, which puts them back.
 */
#include "platform/desktop/display_platform.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "platform/desktop/launcher.h"
#include "tests/platform/desktop/launch_record.h"
#include "tests/support/temp_folder.h"

namespace vellico::platform {
namespace {

// The user's own platform comes first, then a Wayland session is told apart by whether X answers.
// Without Wayland the default stays. An empty variable counts as unset, as the last case shows.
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
    // A variable missing from the map gives null, as getenv does. The returned pointer belongs to
    // the case's map, which outlives the call.
    DisplayEnvironment environment{[&c](const char* name) -> const char* {
                                     const auto it = c.variables.find(name);
                                     return it == c.variables.end() ? nullptr : it->second.c_str();
                                   },
                                   [&c](const std::string&) { return c.xReachable; }};
    // Prints the position of the case in the array, since the cases have no names.
    EXPECT_EQ(chooseDisplayPlatform(environment), c.expected) << static_cast<int>(&c - cases);
  }
}

// Windows need some display that answers, or the user's own choice of
// Qt's platform; a Wayland socket counts where it is listened on.
TEST(DisplayPlatformTest, ADisplayIsAvailableOnlyWhereOneAnswers) {
  const vellico::testing::TempFolder runtimeFolder("wayland-test");
  const std::string folder = runtimeFolder.path().string();
  const std::string socketPath = runtimeFolder.file("wayland-7");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The path, with its ending NUL, has to fit into sun_path.
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Binding alone only creates the file; a connection is refused until the socket listens.
  ASSERT_EQ(::listen(listening, 1), 0);

  // The socket may be named relative to XDG_RUNTIME_DIR or by its full path. A Wayland name on
  // which nobody listens does not rule out X, which can still make a display available.
  struct Case {
    std::map<std::string, std::string> variables;
    bool xReachable;
    bool available;
  };
  const Case cases[] = {
      {{}, true, false},
      {{{"DISPLAY", ":0"}}, true, true},
      {{{"DISPLAY", ":0"}}, false, false},
      {{{"DISPLAY", ""}}, true, false},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, false, true},
      {{{"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_RUNTIME_DIR", folder}}, false, true},
      {{{"WAYLAND_DISPLAY", socketPath}}, false, true},
      {{{"WAYLAND_DISPLAY", "wayland-8"}, {"XDG_RUNTIME_DIR", folder}}, false, false},
      {{{"WAYLAND_DISPLAY", "wayland-7"}}, false, false},  // no runtime folder to look in
      {{{"WAYLAND_DISPLAY", "wayland-8"}, {"XDG_RUNTIME_DIR", folder}, {"DISPLAY", ":0"}},
       true,
       true},
  };
  for (const Case& c : cases) {
    DisplayEnvironment environment{[&c](const char* name) -> const char* {
                                     const auto it = c.variables.find(name);
                                     return it == c.variables.end() ? nullptr : it->second.c_str();
                                   },
                                   [&c](const std::string&) { return c.xReachable; }};
    EXPECT_EQ(displayAvailable(environment), c.available) << static_cast<int>(&c - cases);
  }
  ::close(listening);
  ::unlink(socketPath.c_str());
}

// A listening abstract socket where an X server with an unused display
// number would listen; returns the descriptor and sets `number`.
int fakeXServer(std::string& number) {
  // The process id keeps parallel runs apart in most cases: id 12345 gives 60000 + 2345, so
  // display 62345.
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(60000 + (::getpid() % 5000));
  // Searching from the end finds the X before the number and not the one in .X11-unix.
  number = path.substr(path.rfind('X') + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The first byte of sun_path stays zero, which on Linux makes the name abstract: no file is
  // created and nothing has to be removed.
  std::memcpy(address.sun_path + 1, path.c_str(), path.size());
  // The length counts exactly the leading zero and the name. An abstract name includes all bytes
  // counted, so passing the whole structure would bind a different one.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(DisplayPlatformTest, AnXServerIsFoundByItsLocalSocket) {
  std::string number;
  const int fd = fakeXServer(number);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(xServerReachable(":" + number));
  // A screen number after the display and the host name "unix" have to lead to the same local
  // socket.
  EXPECT_TRUE(xServerReachable(":" + number + ".0"));
  EXPECT_TRUE(xServerReachable("unix:" + number));
  ::close(fd);
  // An abstract name disappears with its last descriptor, so the same display is now out of reach.
  EXPECT_FALSE(xServerReachable(":" + number));
  EXPECT_FALSE(xServerReachable(""));
  EXPECT_FALSE(xServerReachable(":abc"));
}

// Restores the variables a test changes.
class SavedVariables {
 public:
  SavedVariables() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // Keeps an unset variable apart from an empty one, so that the destructor removes the first
      // and sets the second again.
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
  }
  ~SavedVariables() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  // A variable that a test changes has to be listed here, or its new value stays for the tests
  // after it.
  static constexpr const char* kNames[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY",
                                           "VELLICO_TEST_RECORD_DIR"};
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DisplayPlatformTest, WaylandWithoutXSaysOnceThatCaptureNeedsXWayland) {
  const SavedVariables saved;
  ::unsetenv("QT_QPA_PLATFORM");
  ::unsetenv("DISPLAY");
  ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(prepareDisplayPlatform(), DisplayPlatformChoice::kWaylandOnly);
  // The second call gives the same choice, but the captured output below must hold the notice only
  // once.
  EXPECT_EQ(prepareDisplayPlatform(), DisplayPlatformChoice::kWaylandOnly);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, std::string(clipboardCaptureNotice()) + "\n");
  EXPECT_TRUE(clipboardCaptureUnavailable());
  // Without XWayland no platform is forced, so the variable is still unset.
  EXPECT_EQ(std::getenv("QT_QPA_PLATFORM"), nullptr);
}

TEST(DisplayPlatformTest, XWaylandIsChosenButNotPassedToStartedPrograms) {
  const SavedVariables saved;
  std::string number;
  const int fd = fakeXServer(number);
  ASSERT_GE(fd, 0);
  ::unsetenv("QT_QPA_PLATFORM");
  ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  // The choice needs the socket to be listening at this moment. Once made it no longer matters, so
  // the socket can be closed straight away.
  EXPECT_EQ(prepareDisplayPlatform(), DisplayPlatformChoice::kXWayland);
  ::close(fd);
  // The choice is handed to Qt through the process's own environment, which child processes would
  // normally inherit.
  EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "xcb");
  EXPECT_TRUE(displayPlatformForced());
  EXPECT_FALSE(clipboardCaptureUnavailable());

  QTemporaryDir records;
  ::setenv("VELLICO_TEST_RECORD_DIR", records.path().toLocal8Bit().constData(), 1);
  // The recorder writes down the environment it was started with, which shows what the launcher
  // passed on.
  ASSERT_TRUE(DesktopLauncher().run(ARGV_RECORDER_PATH " started").started);
  const std::vector<test::LaunchRecord> got = test::waitForRecords(records.path());
  // Exactly one record is needed before the first one is read.
  ASSERT_EQ(got.size(), 1u);
  // The forced xcb is taken out for the child, so a Qt program started from here makes its own
  // choice.
  EXPECT_EQ(got[0].displayPlatform, "(unset)");
  EXPECT_EQ(got[0].arguments, std::vector<std::string>{"started"});
}

}  // namespace
}  // namespace vellico::platform
