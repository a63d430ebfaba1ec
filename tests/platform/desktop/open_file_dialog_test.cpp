#include "platform/desktop/open_file_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

namespace vellico::platform {
namespace {

// Acts on the file dialog while it is up, as a user would: again on the
// next tick if the dialog is still open (its folder may still be loading),
// and after many tries it cancels, so that a stuck dialog fails the test
// instead of hanging it.
class DialogUser {
 public:
  explicit DialogUser(std::function<void(QFileDialog&)> act) : act_(std::move(act)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      if (++tries_ > 300) {
        dialog->reject();
        return;
      }
      act_(*dialog);
    });
    poll_.start(10);
  }
  int tries() const { return tries_; }

 private:
  std::function<void(QFileDialog&)> act_;
  QTimer poll_;
  int tries_ = 0;
};

// Types the path into the dialog's name field and presses Return.
void typeFileName(QFileDialog& dialog, const QString& path) {
  auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setFocus();
  name->setText(path);
  QTest::keyClick(name, Qt::Key_Return);
}

class OpenFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files.isValid() && current.isValid());
    QFile mailer(files.path() + "/mailer");
    ASSERT_TRUE(mailer.open(QIODevice::WriteOnly));
    mailerPath = QFileInfo(mailer).absoluteFilePath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));
  }
  void TearDown() override { QDir::setCurrent(QDir::tempPath()); }
  QTemporaryDir files;
  QTemporaryDir current;
  QString mailerPath;
};

TEST_F(OpenFileDialogTest, AChosenFileComesBackAsItsFullPath) {
  QString title;
  QStringList filters;
  DialogUser user([&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    filters = dialog.nameFilters();
    typeFileName(dialog, mailerPath);
  });
  EXPECT_EQ(chooseExistingFile(nullptr, "Choose a File", "All Files|*.*", ""), mailerPath);
  EXPECT_EQ(title, "Choose a File");
  EXPECT_EQ(filters, QStringList{"All Files (*)"});
  EXPECT_EQ(QDir::currentPath(), QDir(current.path()).absolutePath());
}

TEST_F(OpenFileDialogTest, TheStartOpensItsFolder) {
  struct Case {
    QString start;
    QString openedIn;  // empty: not checked
  };
  const Case cases[] = {
      {mailerPath, QDir(files.path()).absolutePath()},
      {files.path(), QDir(files.path()).absolutePath()},
      {QString(), QString()},
  };
  for (const Case& c : cases) {
    QString openedIn;
    DialogUser user([&](QFileDialog& dialog) {
      openedIn = dialog.directory().absolutePath();
      typeFileName(dialog, mailerPath);
    });
    EXPECT_EQ(chooseExistingFile(nullptr, "", "", c.start), mailerPath) << c.start.toStdString();
    if (!c.openedIn.isEmpty()) {
      EXPECT_EQ(openedIn, c.openedIn) << c.start.toStdString();
    }
  }
}

TEST_F(OpenFileDialogTest, CancellingChoosesNothing) {
  DialogUser user([](QFileDialog& dialog) {
    dialog.setDirectory(QDir::rootPath());
    dialog.reject();
  });
  EXPECT_EQ(chooseExistingFile(nullptr, "", "", "/opt/old/mailer"), std::nullopt);
  EXPECT_EQ(QDir::currentPath(), QDir(current.path()).absolutePath());
}

}  // namespace
}  // namespace vellico::platform
