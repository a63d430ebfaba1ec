#include "platform/desktop/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace vellico::platform {
namespace {

std::string readProfile(const char* section, const char* key, const char* fallback = "<none>") {
  std::string buffer(4096, '\xAA');
  const UINT length =
      GetProfileStringA(section, key, fallback, buffer.data(), static_cast<UINT>(buffer.size()));
  buffer.resize(length);
  return buffer;
}

std::string fileText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll().toStdString();
}

void writeFile(const QString& path, const std::string& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.data(), static_cast<qint64>(text.size()));
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    path = config.path() + "/vellico/profile.ini";
    ASSERT_EQ(profilePath(), path.toStdString());
  }
  void TearDown() override { testing::setProfileWriteHook(nullptr); }
  QStringList filesInFolder() const {
    return QDir(config.path() + "/vellico").entryList(QDir::Files | QDir::Hidden);
  }
  QTemporaryDir config;
  QString path;
};

TEST_F(ProfileTest, ValuesWithAnyCharactersRoundTrip) {
  const std::string values[] = {
      "",
      "thunderbird -compose",
      "  leading and trailing  ",
      "a=b;c#d [not a section]",
      "[vellic]",
      "\"quoted\"",
      "\"",
      "ends with a quote\"",
      "C:\\new\\thing \\x41 \\\\",
      "line one\nline two\r\nkey=injected",
      "\ttabbed\t",
      std::string("\x01\x1f\x7f", 3),
      "caf\xe9 \x80 \xff",
      std::string(1023, 'x'),
  };
  for (const std::string& value : values) {
    ASSERT_EQ(WriteProfileStringA("vellic", "emailclient", value.c_str()), kTrue) << value;
    EXPECT_EQ(readProfile("vellic", "emailclient"), value) << value;
  }
  // Nothing a value held became a key or a section of its own.
  EXPECT_EQ(readProfile("vellic", nullptr), std::string("emailclient\0", 12));
  EXPECT_EQ(readProfile(nullptr, nullptr), std::string("vellic\0", 7));
}

TEST_F(ProfileTest, MissingEntriesGiveTheDefault) {
  EXPECT_EQ(readProfile("vellic", "emailclient", ""), "");  // no file yet
  EXPECT_EQ(readProfile("vellic", "emailclient", "fallback"), "fallback");
  EXPECT_EQ(readProfile("vellic", "emailclient", nullptr), "");
  ASSERT_EQ(WriteProfileStringA("vellic", "other", "1"), kTrue);
  EXPECT_EQ(readProfile("vellic", "emailclient", "fallback"), "fallback");
  EXPECT_EQ(readProfile("elsewhere", "other", "fallback"), "fallback");
}

TEST_F(ProfileTest, ValuesAreCutToTheBuffer) {
  ASSERT_EQ(WriteProfileStringA("vellic", "emailclient", "abcdef"), kTrue);
  char buffer[4] = {'?', '?', '?', '?'};
  EXPECT_EQ(GetProfileStringA("vellic", "emailclient", "", buffer, 4), 3u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(GetProfileStringA("vellic", "emailclient", "", buffer, 0), 0u);
  EXPECT_EQ(GetProfileStringA("vellic", "emailclient", "", nullptr, 4), 0u);
}

TEST_F(ProfileTest, NamesIgnoreCaseAndOtherContentIsKept) {
  writeFile(path,
            "; written by hand\n[Other]\nkeep=this one\n\n[VELLIC]\n# note\nEmailClient=old\n");
  ASSERT_EQ(WriteProfileStringA("vellic", "emailclient", "new"), kTrue);
  EXPECT_EQ(readProfile("Vellic", "EMAILCLIENT"), "new");
  EXPECT_EQ(fileText(path),
            "; written by hand\n[Other]\nkeep=this one\n\n[VELLIC]\n# note\nemailclient=new\n");
  ASSERT_EQ(WriteProfileStringA("vellic", "second", "2"), kTrue);
  EXPECT_EQ(readProfile("vellic", nullptr), std::string("emailclient\0second\0", 19));
}

TEST_F(ProfileTest, RemovingKeysAndSections) {
  ASSERT_EQ(WriteProfileStringA("vellic", "emailclient", "x"), kTrue);
  ASSERT_EQ(WriteProfileStringA("vellic", "other", "y"), kTrue);
  ASSERT_EQ(WriteProfileStringA("keep", "k", "z"), kTrue);
  ASSERT_EQ(WriteProfileStringA("vellic", "emailclient", nullptr), kTrue);
  EXPECT_EQ(readProfile("vellic", "emailclient"), "<none>");
  EXPECT_EQ(readProfile("vellic", "other"), "y");
  ASSERT_EQ(WriteProfileStringA("vellic", nullptr, nullptr), kTrue);
  EXPECT_EQ(readProfile("vellic", "other"), "<none>");
  EXPECT_EQ(readProfile(nullptr, nullptr), std::string("keep\0", 5));
  EXPECT_EQ(readProfile("keep", "k"), "z");
}

TEST_F(ProfileTest, NamesTheFileCannotHoldAreRefusedAndChangeNothing) {
  ASSERT_EQ(WriteProfileStringA("vellic", "emailclient", "kept"), kTrue);
  const std::string before = fileText(path);
  struct Case {
    const char* section;
    const char* key;
  };
  const Case cases[] = {
      {nullptr, "emailclient"}, {"", "k"},        {"a]b", "k"},      {"a\nb", "k"},
      {" vellic", "k"},         {"vellic", ""},   {"vellic", "a=b"}, {"vellic", "a\nb"},
      {"vellic", "[x"},         {"vellic", ";x"}, {"vellic", "k "}};
  for (const Case& c : cases) {
    EXPECT_EQ(WriteProfileStringA(c.section, c.key, "v"), kFalse)
        << (c.section ? c.section : "null") << "/" << (c.key ? c.key : "null");
  }
  EXPECT_EQ(fileText(path), before);
}

// A write stopped at each point, by a crash or by a full disk, leaves the
// old value readable.
TEST_F(ProfileTest, AnInterruptedWriteKeepsTheOldValue) {
  ASSERT_EQ(WriteProfileStringA("vellic", "emailclient", "old mailer"), kTrue);
  for (const auto stage : {testing::ProfileWriteStage::kTemporaryWritten,
                           testing::ProfileWriteStage::kTemporaryFlushed}) {
    static testing::ProfileWriteStage crashAt;
    crashAt = stage;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      testing::setProfileWriteHook([](testing::ProfileWriteStage now) {
        if (now == crashAt) ::_exit(9);
        return 0;
      });
      WriteProfileStringA("vellic", "emailclient", std::string(100000, 'n').c_str());
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
    EXPECT_EQ(readProfile("vellic", "emailclient"), "old mailer");

    testing::setProfileWriteHook(
        [](testing::ProfileWriteStage now) { return now == crashAt ? ENOSPC : 0; });
    EXPECT_EQ(WriteProfileStringA("vellic", "emailclient", "new mailer"), kFalse);
    testing::setProfileWriteHook(nullptr);
    EXPECT_EQ(readProfile("vellic", "emailclient"), "old mailer");
  }
  // The failed writes cleaned up after themselves; the crashed ones leave
  // their temporary file, which is never read.
  EXPECT_EQ(filesInFolder().filter("profile.ini").size(), 3);
  ASSERT_EQ(WriteProfileStringA("vellic", "emailclient", "new mailer"), kTrue);
  EXPECT_EQ(readProfile("vellic", "emailclient"), "new mailer");
}

TEST_F(ProfileTest, AProfileThatCannotBeReadIsNotReplaced) {
  ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
  EXPECT_EQ(WriteProfileStringA("vellic", "emailclient", "x"), kFalse);
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_EQ(readProfile("vellic", "emailclient", "fallback"), "fallback");
}

TEST_F(ProfileTest, ALinkedProfileStaysALink) {
  const QString elsewhere = config.path() + "/dotfiles/profile.ini";
  writeFile(elsewhere, "[vellic]\nemailclient=old\n");
  ASSERT_TRUE(QDir().mkpath(config.path() + "/vellico"));
  ASSERT_TRUE(QFile::link(elsewhere, path));
  ASSERT_EQ(WriteProfileStringA("vellic", "emailclient", "new"), kTrue);
  EXPECT_TRUE(QFileInfo(path).isSymLink());
  EXPECT_EQ(fileText(elsewhere), "[vellic]\nemailclient=new\n");
}

mode_t modeOf(const QString& path) {
  struct stat status {};
  if (::stat(path.toLocal8Bit().constData(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// The profile's folder is the user's alone when the first write makes it,
// whatever the umask; one that exists keeps the mode its owner gave it.
TEST_F(ProfileTest, TheProfilesFolderIsMadeForItsOwnerAloneAndAnExistingOneIsLeftAsItIs) {
  const mode_t previousMask = ::umask(022);
  ASSERT_EQ(WriteProfileStringA("vellic", "emailclient", "mail"), kTrue);
  EXPECT_EQ(modeOf(config.path() + "/vellico"), 0700u);
  EXPECT_EQ(modeOf(path) & 077, 0u);

  ASSERT_EQ(::chmod((config.path() + "/vellico").toLocal8Bit().constData(), 0750), 0);
  ASSERT_EQ(WriteProfileStringA("vellic", "emailclient", "other"), kTrue);
  EXPECT_EQ(modeOf(config.path() + "/vellico"), 0750u);
  ::umask(previousMask);
}

TEST(ProfilePathTest, FollowsTheUsersConfigFolder) {
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = savedConfig ? savedConfig : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "/";
  ::setenv("HOME", "/home/someone", 1);
  struct Case {
    const char* config;  // nullptr: unset
    const char* expected;
  };
  const Case cases[] = {
      {"/cfg", "/cfg/vellico/profile.ini"},
      {nullptr, "/home/someone/.config/vellico/profile.ini"},
      {"", "/home/someone/.config/vellico/profile.ini"},
      {"relative/cfg", "/home/someone/.config/vellico/profile.ini"},
  };
  for (const Case& c : cases) {
    if (c.config) {
      ::setenv("XDG_CONFIG_HOME", c.config, 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(profilePath(), c.expected) << (c.config ? c.config : "unset");
  }
  ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace vellico::platform
