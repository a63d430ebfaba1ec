/*
 * Tests IniProfile against real files, with XDG_CONFIG_HOME pointing into a new temporary folder
 * for each fixture test. Values go in and out through the short helpers, while fileText,
 * filesInFolder and modeOf look at the disk directly to see what a write left there. A hook called
 * at stages of a write lets one test stop it midway. The last test changes only the environment
 * and checks the path that follows from it.
 */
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
#include <optional>
#include <string>

namespace vellico::platform {
namespace {

// Shared by all the tests although each SetUp moves the config folder, so they rely on the path
// being looked up anew and not kept from an earlier test.
IniProfile profile;

QString q(const char* text) {
  return QString::fromUtf8(text);
}

std::string readProfile(const char* section, const char* key, const char* fallback = "<none>") {
  const std::optional<QString> value = profile.value(q(section), q(key));
  return value ? value->toStdString() : std::string(fallback);
}

bool write(const char* section, const char* key, const std::string& value) {
  return profile.setValue(q(section), q(key), QString::fromStdString(value));
}

// Gives the raw bytes, so that comparisons also cover comments, blank lines and line endings that
// the profile's own calls do not show.
std::string fileText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll().toStdString();
}

// Makes the parent folder first, since QFile does not create folders. It returns void because
// ASSERT_TRUE can be used only in functions that do.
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
    // Checked up front, so that a wrong path stops the test before it could write to the user's
    // own profile.
    ASSERT_EQ(profilePath(), path.toStdString());
  }
  // The hook outlives a test, so it is cleared here even when a failed ASSERT left the test early.
  void TearDown() override { testing::setProfileWriteHook(nullptr); }
  // Hidden files are listed too, so temporary files count whatever their name starts with. After
  // the two simulated crashes the test expects three names: the profile and one leftover from each
  // crash.
  QStringList filesInFolder() const {
    return QDir(config.path() + "/vellico").entryList(QDir::Files | QDir::Hidden);
  }
  QTemporaryDir config;
  QString path;
};

TEST_F(ProfileTest, ValuesWithAnyCharactersRoundTrip) {
  // Several of these would change the file's structure if written raw: "[vellic]" looks like a
  // header, and the value with line breaks would add a key named "key".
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
      "caf\u00e9 \u20ac \u00ff \U0001F600",
      std::string(1023, 'x'),
  };
  for (const std::string& value : values) {
    ASSERT_TRUE(write("vellic", "emailclient", value)) << value;
    EXPECT_EQ(readProfile("vellic", "emailclient"), value) << value;
  }
  // Nothing a value held became a key or a section of its own.
  EXPECT_EQ(profile.keys("vellic"), QStringList{"emailclient"});
  // Each write replaced the value before it, so one key in one section must remain after the whole
  // list.
  EXPECT_EQ(profile.sections(), QStringList{"vellic"});
}

TEST_F(ProfileTest, MissingEntriesGiveTheDefault) {
  EXPECT_EQ(readProfile("vellic", "emailclient", ""), "");  // no file yet
  EXPECT_EQ(readProfile("vellic", "emailclient", "fallback"), "fallback");
  ASSERT_TRUE(write("vellic", "other", "1"));
  EXPECT_EQ(readProfile("vellic", "emailclient", "fallback"), "fallback");
  EXPECT_EQ(readProfile("elsewhere", "other", "fallback"), "fallback");
}

TEST_F(ProfileTest, SectionsAndKeysAreListedInTheFilesOrder) {
  EXPECT_TRUE(profile.sections().isEmpty());  // no file yet
  ASSERT_TRUE(write("second", "b", "1"));
  ASSERT_TRUE(write("first", "z", "2"));
  ASSERT_TRUE(write("first", "a", "3"));
  // The order is that of the first writes, not the alphabet: "second" comes before "first", and
  // "z" before "a".
  EXPECT_EQ(profile.sections(), (QStringList{"second", "first"}));
  EXPECT_EQ(profile.keys("first"), (QStringList{"z", "a"}));
  EXPECT_TRUE(profile.keys("missing").isEmpty());
}

TEST_F(ProfileTest, NamesIgnoreCaseAndOtherContentIsKept) {
  writeFile(path,
            "; written by hand\n[Other]\nkeep=this one\n\n[VELLIC]\n# note\nEmailClient=old\n");
  ASSERT_TRUE(write("vellic", "emailclient", "new"));
  EXPECT_EQ(readProfile("Vellic", "EMAILCLIENT"), "new");
  // The key's line takes the spelling of the write, while the header stays [VELLIC] and the
  // comments, the blank line and the other section stay as they were.
  EXPECT_EQ(fileText(path),
            "; written by hand\n[Other]\nkeep=this one\n\n[VELLIC]\n# note\nemailclient=new\n");
  ASSERT_TRUE(write("vellic", "second", "2"));
  EXPECT_EQ(profile.keys("vellic"), (QStringList{"emailclient", "second"}));
}

TEST_F(ProfileTest, RemovingKeysAndSections) {
  ASSERT_TRUE(write("vellic", "emailclient", "x"));
  ASSERT_TRUE(write("vellic", "other", "y"));
  ASSERT_TRUE(write("keep", "k", "z"));
  ASSERT_TRUE(profile.removeKey(q("vellic"), q("emailclient")));
  EXPECT_EQ(readProfile("vellic", "emailclient"), "<none>");
  EXPECT_EQ(readProfile("vellic", "other"), "y");
  ASSERT_TRUE(profile.removeSection("vellic"));
  EXPECT_EQ(readProfile("vellic", "other"), "<none>");
  // The emptied section's header must go as well, or "vellic" would still be listed.
  EXPECT_EQ(profile.sections(), QStringList{"keep"});
  EXPECT_EQ(readProfile("keep", "k"), "z");
}

TEST_F(ProfileTest, NamesTheFileCannotHoldAreRefusedAndChangeNothing) {
  ASSERT_TRUE(write("vellic", "emailclient", "kept"));
  const std::string before = fileText(path);
  struct Case {
    const char* section;
    const char* key;
  };
  // Each name would read back as something else: "]" ends a header early, "=" ends a key, a line
  // break splits the line, "[" starts a header, ";" starts a comment, and outer spaces are
  // trimmed.
  const Case cases[] = {{"", "k"},        {"a]b", "k"},      {"a\nb", "k"},      {" vellic", "k"},
                        {"vellic", ""},   {"vellic", "a=b"}, {"vellic", "a\nb"}, {"vellic", "[x"},
                        {"vellic", ";x"}, {"vellic", "k "}};
  for (const Case& c : cases) {
    EXPECT_FALSE(write(c.section, c.key, "v")) << c.section << "/" << c.key;
    EXPECT_FALSE(profile.removeKey(q(c.section), q(c.key))) << c.section << "/" << c.key;
  }
  EXPECT_FALSE(profile.removeSection(""));
  // Comparing the whole text shows that a refused call did not rewrite the file even in part.
  EXPECT_EQ(fileText(path), before);
}

// A write stopped at each point, by a crash or by a full disk, leaves the
// old value readable.
TEST_F(ProfileTest, AnInterruptedWriteKeepsTheOldValue) {
  ASSERT_TRUE(write("vellic", "emailclient", "old mailer"));
  for (const auto stage : {testing::ProfileWriteStage::kTemporaryWritten,
                           testing::ProfileWriteStage::kTemporaryFlushed}) {
    // Static, so that the hooks below can read it without a capture; the forked child gets its own
    // copy with the value already set.
    static testing::ProfileWriteStage crashAt;
    crashAt = stage;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      testing::setProfileWriteHook([](testing::ProfileWriteStage now) {
        // _exit runs no destructors, much as in a crash, so the child does not delete the
        // temporary folder the parent still uses. Status 9 proves the stage was reached; finishing
        // the write would give 0.
        if (now == crashAt) ::_exit(9);
        return 0;
      });
      // The long value differs plainly from the old one, so a partly replaced profile would show
      // up in the read that follows.
      write("vellic", "emailclient", std::string(100000, 'n'));
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
    EXPECT_EQ(readProfile("vellic", "emailclient"), "old mailer");

    // The same stage now fails instead of crashing: a nonzero errno from the hook makes the write
    // give up and return false.
    testing::setProfileWriteHook(
        [](testing::ProfileWriteStage now) { return now == crashAt ? ENOSPC : 0; });
    EXPECT_FALSE(write("vellic", "emailclient", "new mailer"));
    testing::setProfileWriteHook(nullptr);
    EXPECT_EQ(readProfile("vellic", "emailclient"), "old mailer");
  }
  // The failed writes cleaned up after themselves; the crashed ones leave
  // their temporary file, which is never read.
  EXPECT_EQ(filesInFolder().filter("profile.ini").size(), 3);
  // The leftovers of the crashed writes must not get in the way of a later one.
  ASSERT_TRUE(write("vellic", "emailclient", "new mailer"));
  EXPECT_EQ(readProfile("vellic", "emailclient"), "new mailer");
}

TEST_F(ProfileTest, AProfileThatCannotBeReadIsNotReplaced) {
  // Opening a folder as a file fails, which is different from having no file yet: a write must
  // then refuse and not start an empty profile.
  ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
  EXPECT_FALSE(write("vellic", "emailclient", "x"));
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_EQ(readProfile("vellic", "emailclient", "fallback"), "fallback");
}

TEST_F(ProfileTest, ALinkedProfileStaysALink) {
  const QString elsewhere = config.path() + "/dotfiles/profile.ini";
  writeFile(elsewhere, "[vellic]\nemailclient=old\n");
  ASSERT_TRUE(QDir().mkpath(config.path() + "/vellico"));
  ASSERT_TRUE(QFile::link(elsewhere, path));
  ASSERT_TRUE(write("vellic", "emailclient", "new"));
  // Renaming a new file over the path would replace the link with a plain file and leave the
  // linked one with its old text.
  EXPECT_TRUE(QFileInfo(path).isSymLink());
  EXPECT_EQ(fileText(elsewhere), "[vellic]\nemailclient=new\n");
}

mode_t modeOf(const QString& path) {
  // Keeps the permission bits with setuid, setgid and sticky, and drops the file type; 0 means the
  // path could not be examined.
  struct stat status {};
  if (::stat(path.toLocal8Bit().constData(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// The profile's folder is the user's alone when the first write makes it,
// whatever the umask; one that exists keeps the mode its owner gave it.
TEST_F(ProfileTest, TheProfilesFolderIsMadeForItsOwnerAloneAndAnExistingOneIsLeftAsItIs) {
  // With this mask a folder made with mode 0777 would end up as 0755, so finding 0700 shows that
  // the narrower mode was asked for.
  const mode_t previousMask = ::umask(022);
  ASSERT_TRUE(write("vellic", "emailclient", "mail"));
  EXPECT_EQ(modeOf(config.path() + "/vellico"), 0700u);
  EXPECT_EQ(modeOf(path) & 077, 0u);

  // 0750 differs from the 0700 of a new folder, so a write that set the mode again would be
  // noticed.
  ASSERT_EQ(::chmod((config.path() + "/vellico").toLocal8Bit().constData(), 0750), 0);
  ASSERT_TRUE(write("vellic", "emailclient", "other"));
  EXPECT_EQ(modeOf(config.path() + "/vellico"), 0750u);
  ::umask(previousMask);
}

TEST(ProfilePathTest, FollowsTheUsersConfigFolder) {
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  // Copied into strings, because the pointer getenv returns may not survive the setenv calls
  // below.
  const std::string saved = savedConfig ? savedConfig : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "/";
  ::setenv("HOME", "/home/someone", 1);
  struct Case {
    const char* config;  // nullptr: unset
    const char* expected;
  };
  // An empty or relative XDG_CONFIG_HOME counts as unset, and the path falls back to .config under
  // HOME.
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
