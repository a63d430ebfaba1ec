// Two copies of the program on one folder: each sees the other's changes
// when its main window gains focus.
#include <gtest/gtest.h>

#include <QProcess>

#include "app/windows/about_window.h"
#include "app/windows/main_procedure.h"
#include "tests/app/windows/shell/shell_fixture.h"

namespace vellico::app::testing {
namespace {

using ui::ScriptedUser;

struct CopyResult {
  int exitCode = -1;
  std::string output;
};

CopyResult runOtherCopy(const QStringList& arguments) {
  QProcess copy;
  copy.start(QStringLiteral(OTHER_COPY_PATH), arguments);
  CopyResult result;
  if (!copy.waitForFinished(30000)) return result;
  result.exitCode = copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
  result.output = copy.readAllStandardOutput().toStdString();
  return result;
}

bool showsFolder(const std::vector<std::string>& rows, const std::string& name) {
  for (const std::string& row : rows) {
    if (row.find(name) != std::string::npos) return true;
  }
  return false;
}

TEST_F(ShellTest, TwoCopiesOnOneFolderSeeEachOthersChangesWhenTheWindowGainsFocus) {
  CopyResult added, listed;
  std::vector<std::string> before, after;
  ScriptedUser user;
  user.click(AboutControl::kButton2);
  user.act([&](ui::Window& w) {
    // The other copy writes while this one holds both tables open.
    added = runOtherCopy({"add", "From the other copy"});
    before = treeRows(w);
    w.post(ui::Event::GainFocus);
  });
  user.act([&](ui::Window& w) {
    after = treeRows(w);
    // This copy writes; the other one reads it.
    data::folFolder() = "From this copy";
    store::Add(data::folderTable);
    EXPECT_EQ(lastError(), 0);
    listed = runOtherCopy({"list"});
  });
  user.closeWindow();
  mainProcedure();

  EXPECT_EQ(added.exitCode, 0);
  EXPECT_FALSE(showsFolder(before, "From the other copy")) << "shown before the focus came back";
  EXPECT_TRUE(showsFolder(after, "From the other copy"));
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listed.output, "From the other copy\nFrom this copy\n");
  EXPECT_TRUE(user.errors().empty()) << user.errors().front();
  openTables();
  EXPECT_EQ(storedFolders(), (std::vector<std::string>{"From the other copy", "From this copy"}));
  closeTables();
}

}  // namespace
}  // namespace vellico::app::testing
