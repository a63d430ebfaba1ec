// A command runs without the windows' libraries: what the `vellico` process
// maps while it works holds Qt Core at most, never Qt Gui, Widgets or
// Multimedia.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <chrono>
#include <string>
#include <thread>

#include "tests/app/cli/command_line_process.h"

namespace vellico::app::testing {
namespace {

std::string procFile(qint64 pid, const char* name) {
  return readWholeFile("/proc/" + std::to_string(pid) + "/" + name);
}

// The state letter of /proc/PID/stat, after the parenthesised name.
char processState(qint64 pid) {
  const std::string stat = procFile(pid, "stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

TEST_F(CommandLineTest, AnImportWaitingForItsInputHasNoWidgetLibraryMapped) {
  QProcess process;
  process.setProcessEnvironment(env_);
  process.setWorkingDirectory(path(root_));
  process.start(QStringLiteral(VELLICO_PATH), {"import", "--data", path(data_), "-"});
  ASSERT_TRUE(process.waitForStarted(60000));
  const qint64 pid = process.processId();

  // Asleep in its read of standard input with Qt Core mapped: the loader is
  // done, every library the command links is in.
  std::string maps;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < deadline) {
    maps = procFile(pid, "maps");
    if (maps.find("libQt6Core") != std::string::npos && processState(pid) == 'S') break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(maps.find("libQt6Core"), std::string::npos) << maps;
  for (const char* library : {"libQt6Gui", "libQt6Widgets", "libQt6Multimedia", "libQt6DBus"}) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";
  }

  QFile bookmarks(QStringLiteral(EXCHANGE_FIXTURES "/firefox.html"));
  ASSERT_TRUE(bookmarks.open(QIODevice::ReadOnly));
  process.write(bookmarks.readAll());
  process.closeWriteChannel();
  const Outcome imported = vellico::testing::finishProgram(process);
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(imported.out.rfind("Added: 8 bookmarks", 0), 0u) << imported.out;
}

}  // namespace
}  // namespace vellico::app::testing
