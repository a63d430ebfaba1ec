// The program's main window, driven by the scripted user, while the real
// `vellico add` writes to the same folder: the window shows the new
// bookmark and folder once it gains the focus, and not before.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <string>
#include <vector>

#include "app/windows/about_window.h"
#include "app/windows/main_procedure.h"
#include "tests/app/windows/shell/shell_fixture.h"

namespace vellico::app::testing {
namespace {

using ui::ScriptedUser;

struct Added {
  int exitCode = -1;
  std::string err;
};

// The command line as a user types it, in another process without a display.
Added addFromTheCommandLine(const std::filesystem::path& data, const QStringList& words) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(VELLICO_PATH),
                QStringList{"add", "--data", QString::fromStdString(data.string())} + words);
  Added added;
  if (!process.waitForFinished(30000)) return added;
  if (process.exitStatus() == QProcess::NormalExit) added.exitCode = process.exitCode();
  added.err = process.readAllStandardError().toStdString();
  return added;
}

bool shows(const std::vector<std::string>& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

TEST_F(ShellTest, ARunningCopyShowsWhatTheCommandLineAddedWhenItGainsTheFocus) {
  openTables();
  addFolder("Reading");
  addBookmark({"Already there", "Reading", "https://there.example/", ""});
  closeTables();

  Added intoReading, intoNewFolder;
  std::vector<std::string> before, after;
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.clickExpandBox(MainControl::kRelTree, 2);  // Reading, below the hint line
  user.act([&](ui::Window& w) {
    // Written while this copy holds both tables open.
    intoReading = addFromTheCommandLine(
        folder_, {"--folder", "reading", "--title", "From the terminal", "https://t.example/"});
    intoNewFolder = addFromTheCommandLine(
        folder_, {"--folder", "Elsewhere", "--title", "Other place", "https://o.example/"});
    before = treeRows(w);
    w.post(ui::Event::GainFocus);
  });
  user.act([&](ui::Window& w) { after = treeRows(w); });
  user.closeWindow();
  mainProcedure();

  EXPECT_EQ(intoReading.exitCode, 0) << intoReading.err;
  EXPECT_EQ(intoNewFolder.exitCode, 0) << intoNewFolder.err;
  EXPECT_TRUE(shows(before, "Already there"));
  EXPECT_FALSE(shows(before, "From the terminal")) << "shown before the focus came back";
  EXPECT_FALSE(shows(before, "Elsewhere"));
  EXPECT_TRUE(shows(after, "From the terminal"));
  EXPECT_TRUE(shows(after, "Elsewhere"));
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();

  openTables();
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"Elsewhere", "Reading"}));
  EXPECT_EQ(storedBookmarks().size(), 3u);
  closeTables();
}

}  // namespace
}  // namespace vellico::app::testing
