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
  char buffer[300] = "";
  OPENFILENAME request;
  request.lpstrFilter = "All Files|*.*";
  request.lpstrTitle = "Choose a File";
  request.lpstrFile = buffer;
  request.nMaxFile = sizeof buffer;
  QString title;
  QStringList filters;
  DialogUser user([&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    filters = dialog.nameFilters();
    typeFileName(dialog, mailerPath);
  });
  EXPECT_EQ(GetOpenFileNameA(&request), kTrue);
  EXPECT_EQ(std::string(buffer), mailerPath.toStdString());
  EXPECT_EQ(title, "Choose a File");
  EXPECT_EQ(filters, QStringList{"All Files (*)"});
  EXPECT_EQ(QDir::currentPath(), QDir(current.path()).absolutePath());
}

TEST_F(OpenFileDialogTest, TheInitialNameOpensItsFolderAndLongPathsAreCut) {
  struct Case {
    std::string initial;
    UINT size;
    QString openedIn;  // empty: not checked
  };
  const std::string initial = mailerPath.toStdString();
  const Case cases[] = {
      {initial, 400, QDir(files.path()).absolutePath()},
      {files.path().toStdString(), 400, QDir(files.path()).absolutePath()},
      {"", 16, QString()},
  };
  for (const Case& c : cases) {
    std::string buffer(c.size, '\0');
    std::memcpy(buffer.data(), c.initial.data(), c.initial.size());
    OPENFILENAME request;
    request.lpstrFile = buffer.data();
    request.nMaxFile = c.size;
    QString openedIn;
    DialogUser user([&](QFileDialog& dialog) {
      openedIn = dialog.directory().absolutePath();
      typeFileName(dialog, mailerPath);
    });
    EXPECT_EQ(GetOpenFileNameA(&request), kTrue) << c.initial;
    if (!c.openedIn.isEmpty()) {
      EXPECT_EQ(openedIn, c.openedIn) << c.initial;
    }
    EXPECT_EQ(std::string(buffer.c_str()), initial.substr(0, c.size - 1)) << c.initial;
  }
}

TEST_F(OpenFileDialogTest, CancellingChangesNothing) {
  char buffer[80] = "/opt/old/mailer";
  OPENFILENAME request;
  request.lpstrFile = buffer;
  request.nMaxFile = sizeof buffer;
  DialogUser user([](QFileDialog& dialog) {
    dialog.setDirectory(QDir::rootPath());
    dialog.reject();
  });
  EXPECT_EQ(GetOpenFileNameA(&request), kFalse);
  EXPECT_STREQ(buffer, "/opt/old/mailer");
  EXPECT_EQ(QDir::currentPath(), QDir(current.path()).absolutePath());
  OPENFILENAME noBuffer;
  EXPECT_EQ(GetOpenFileNameA(&noBuffer), kFalse);
  EXPECT_EQ(GetOpenFileNameA(nullptr), kFalse);
}

}  // namespace
}  // namespace vellico::platform
