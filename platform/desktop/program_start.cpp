#include "platform/desktop/program_start.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/desktop/display_platform.h"

extern char** environ;

namespace vellico::platform {
namespace {

std::vector<std::string> childEnvironment() {
  std::vector<std::string> variables;
  const bool dropPlatform = displayPlatformForced();
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    // The 16 characters include the '=', so longer names such as QT_QPA_PLATFORMTHEME are passed
    // on.
    if (dropPlatform && std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) == 0) continue;
    variables.emplace_back(*entry);
  }
  return variables;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged. The closing null
// ends the array, as argv and envp require.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Owns the spawn attributes and file actions for one start.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

int startProgram(const std::vector<std::string>& words, const std::string& directory) {
  return startProgram(words, directory, {});
}

int startProgram(const std::vector<std::string>& words, const std::string& directory,
                 std::function<void(int waitStatus)> exited) {
  if (words.empty() || words.front().empty()) return EINVAL;
  SpawnSetup setup;
  sigset_t noSignals;
  sigemptyset(&noSignals);
  sigset_t allSignals;
  sigfillset(&allSignals);
  posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
  posix_spawnattr_setsigdefault(&setup.attributes, &allSignals);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (!directory.empty()) {
    const int error = posix_spawn_file_actions_addchdir_np(&setup.actions, directory.c_str());
    if (error != 0) return error;
  }

  std::vector<std::string> arguments = words;
  std::vector<std::string> variables = childEnvironment();
  std::vector<char*> argv = pointersTo(arguments);
  std::vector<char*> envp = pointersTo(variables);
  pid_t child = 0;
  const int error =
      posix_spawnp(&child, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data());
  if (error != 0) return error;
  // The started program outlives the call; collect its exit so it leaves no
  // zombie. Waiting on this pid only cannot take another part's child.
  std::thread([child, exited = std::move(exited)] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (exited) exited(status);
  }).detach();
  return 0;
}

}  // namespace vellico::platform
