// The e-mail setup window behind "Setup E-Mail Client": OK writes the
// setting, Cancel and the close box do not (the typed text is used until
// the program ends), "..." picks the program with the open-file dialog.
#include "app/windows/email_setup_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "app/windows/about_window.h"
#include "app/windows/global_state.h"
#include "app/windows/main_procedure.h"
#include "platform/desktop/profile.h"
#include "tests/app/windows/shell/shell_fixture.h"

namespace vellico::app::testing {
namespace {

namespace fs = std::filesystem;

using ui::ScriptedUser;

// Reads the setting from the profile and not from the globals, so a test can tell a written value
// from one that is only in use. "(none)" stands for a setting that is absent.
std::string storedSetting() {
  return platform::desktopProfile().value("vellic", "emailclient").value_or("(none)").toStdString();
}

// Acts on the open-file dialog once it is up; cancels a dialog that never
// settles, so a stuck dialog fails the test instead of hanging it.
class DialogUser {
 public:
  // Create this before runSetup, which does not return until the main window has closed; the timer
  // then fires inside the dialog's own event loop. `act` is called again at each tick while the
  // dialog stays up, so it must bear being repeated.
  explicit DialogUser(std::function<void(QFileDialog&)> act) : act_(std::move(act)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      // No modal widget, or one that is not a file dialog, such as another window of the program,
      // is passed over and does not count as a try.
      if (dialog == nullptr) return;
      seen_ = true;
      title_ = dialog->windowTitle().toStdString();
      // At one tick every 10 ms, 300 tries give the dialog about three seconds. The count runs
      // over the life of the object and is not reset for a further dialog.
      if (++tries_ > 300) {
        dialog->reject();
        return;
      }
      act_(*dialog);
    });
    poll_.start(10);
  }
  bool seen() const { return seen_; }
  const std::string& title() const { return title_; }

 private:
  std::function<void(QFileDialog&)> act_;
  QTimer poll_;
  int tries_ = 0;
  bool seen_ = false;
  std::string title_;
};

// What the scripted steps note while the windows are up, kept for checking after they have gone.
// `shownAfter` stays empty unless a test adds a step that fills it.
struct SetupRun {
  std::string title;
  std::string shownAtOpen;
  int focusAtOpen = 0;
  std::string shownAfter;
};

class SetupWindowTest : public ShellTest {
 protected:
  // Runs the main window, opens the setup window and lets `work` act in it.
  SetupRun runSetup(const std::function<void(ScriptedUser&, SetupRun&)>& work) {
    // The steps hold references to `run` and fill it during mainProcedure, so it has to outlive
    // that call.
    SetupRun run;
    ScriptedUser user;
    user.click(AboutControl::kButton2);
    user.chooseMenu(MainControl::kSetupEmail);
    user.act([&run](ui::Window& w) {
      run.title = w.title();
      run.shownAtOpen = w.text(SetupControl::kEmailClient);
      run.focusAtOpen = w.focused();
    });
    // No window exists yet: `work` only queues steps, which are carried out once mainProcedure
    // runs. Its last step must leave the setup window, because the closeWindow queued next is
    // meant for the main window.
    work(user, run);
    user.closeWindow();
    mainProcedure();
    EXPECT_TRUE(user.finished()) << user.remaining() << " steps left";
    EXPECT_TRUE(user.errors().empty()) << user.errors().front();
    return run;
  }
};

TEST_F(SetupWindowTest, OkWritesTheSettingCancelAndTheCloseBoxDoNot) {
  struct Case {
    const char* name;
    // The way out of the setup window, the one thing in which the cases differ.
    std::function<void(ScriptedUser&)> leave;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"OK", [](ScriptedUser& u) { u.click(SetupControl::kOkButton); }, "mailer --new"},
      {"Return in the entry",
       [](ScriptedUser& u) { u.key(SetupControl::kEmailClient, Qt::Key_Return); }, "mailer --new"},
      {"Escape", [](ScriptedUser& u) { u.key(SetupControl::kEmailClient, Qt::Key_Escape); },
       "old mailer"},
      {"Cancel", [](ScriptedUser& u) { u.click(SetupControl::kCancelButton); }, "old mailer"},
      {"close box", [](ScriptedUser& u) { u.closeWindow(); }, "old mailer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, as an earlier one may have stored "mailer --new".
    ASSERT_TRUE(platform::desktopProfile().setValue("vellic", "emailclient", "old mailer"));
    const SetupRun run = runSetup([&](ScriptedUser& u, SetupRun&) {
      // Ctrl+A selects the old text so that typing replaces it. The three blanks typed at the end
      // must not reach the stored setting.
      u.key(SetupControl::kEmailClient, Qt::Key_A, Qt::ControlModifier);
      u.type(SetupControl::kEmailClient, "mailer --new   ");
      c.leave(u);
    });
    EXPECT_EQ(run.title, "E-Mail Setup");
    EXPECT_EQ(run.shownAtOpen, "old mailer");
    // The focus starts in the entry, where the user types.
    EXPECT_EQ(run.focusAtOpen, SetupControl::kEmailClient);
    EXPECT_EQ(storedSetting(), c.stored);
    // What was typed is used until the program ends, confirmed or not.
    EXPECT_EQ(globals().emailClient.trimmed(), "mailer --new");
  }
}

TEST_F(SetupWindowTest, TheEntryTakesAtMost255Characters) {
  runSetup([](ScriptedUser& u, SetupRun&) {
    // Clears the entry first, so that all 255 places are free for the typed text.
    u.act([](ui::Window& w) { w.setText(SetupControl::kEmailClient, ""); });
    u.type(SetupControl::kEmailClient, std::string(300, 'm'));
    u.click(SetupControl::kOkButton);
  });
  EXPECT_EQ(storedSetting(), std::string(255, 'm'));
}

TEST_F(SetupWindowTest, TheDotsButtonPutsTheChosenFilesFullPathInTheEntry) {
  const std::filesystem::path programs = folder_ / "programs";
  std::filesystem::create_directory(programs);
  const std::string mailer = (programs / "mailer").string();
  // Creates an empty file and closes it at once, so that the dialog has an existing file to
  // choose.
  std::ofstream(mailer) << "";
  ASSERT_TRUE(platform::desktopProfile().setValue("vellic", "emailclient", mailer.c_str()));
  std::string initialName;
  DialogUser dialogs([&](QFileDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    // The name field may not be there yet; returning leaves the work to the next tick.
    if (name == nullptr) return;
    // This runs at each tick, and later ones would see the path set below, so only the first name
    // is kept. The "|" makes the string non-empty even if the field was empty, which marks it as
    // taken.
    if (initialName.empty()) initialName = name->text().toStdString() + "|";
    name->setText(QString::fromStdString(mailer));
    QTest::keyClick(name, Qt::Key_Return);
  });
  const SetupRun run = runSetup([](ScriptedUser& u, SetupRun& r) {
    u.key(SetupControl::kEmailClient, Qt::Key_A, Qt::ControlModifier);
    // Replaces the stored path, so that finding it in the entry later proves it came from the
    // dialog. This text is also what the dialog should offer as its first name.
    u.type(SetupControl::kEmailClient, "something else");
    u.click(SetupControl::kLookupFile);
    u.act([&r](ui::Window& w) { r.shownAfter = w.text(SetupControl::kEmailClient); });
    u.click(SetupControl::kOkButton);
  });
  EXPECT_TRUE(dialogs.seen());
  EXPECT_EQ(dialogs.title(), "Choose a File");
  EXPECT_EQ(initialName, "something else|");
  EXPECT_EQ(run.shownAfter, mailer);
  EXPECT_EQ(storedSetting(), mailer);
  // The data files are still found where they were.
  EXPECT_EQ(std::filesystem::current_path(), folder_);
}

// A chosen program's path is kept whole up to the entry's 255 characters.
TEST_F(SetupWindowTest, ALongChosenPathIsKeptWhole) {
  // Each round adds 26 characters, the separator included, until the path has at least 150. From a
  // shorter start it ends at 175 at most, and "/mail-program" brings that to 188, still below 255.
  fs::path programs = folder_;
  while (programs.string().size() < 150) programs /= "a-rather-long-folder-name";
  fs::create_directories(programs);
  const std::string mailer = (programs / "mail-program").string();
  std::ofstream(mailer) << "";
  DialogUser dialogs([&](QFileDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr) return;
    name->setText(QString::fromStdString(mailer));
    QTest::keyClick(name, Qt::Key_Return);
  });
  runSetup([](ScriptedUser& u, SetupRun&) {
    u.click(SetupControl::kLookupFile);
    u.click(SetupControl::kOkButton);
  });
  ASSERT_GT(mailer.size(), 79u);
  EXPECT_EQ(storedSetting(), mailer);
}

TEST_F(SetupWindowTest, CancellingTheFileDialogKeepsTheEntry) {
  DialogUser dialogs([](QFileDialog& dialog) { dialog.reject(); });
  const SetupRun run = runSetup([](ScriptedUser& u, SetupRun& r) {
    u.type(SetupControl::kEmailClient, "kept");
    u.click(SetupControl::kLookupFile);
    u.act([&r](ui::Window& w) { r.shownAfter = w.text(SetupControl::kEmailClient); });
    u.click(SetupControl::kCancelButton);
  });
  EXPECT_TRUE(dialogs.seen());
  EXPECT_EQ(run.shownAfter, "kept");
  // No setting was stored beforehand, and leaving by Cancel must not create one, although the
  // typed text stays in use in the globals.
  EXPECT_EQ(storedSetting(), "(none)");
  EXPECT_EQ(globals().emailClient.trimmed(), "kept");
}

}  // namespace
}  // namespace vellico::app::testing
