/*
 * Starts real child processes through DesktopLauncher and checks what they were given. The
 * environment variables set in SetUp make the recorder stand in for the opener and tell it where
 * to write; the tests then read its records back with waitForRecords. An empty working folder
 * shows that no shell interpreted the text, and a scan of /proc shows that ended children were
 * collected.
 */
#include "platform/desktop/launcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "tests/platform/desktop/launch_record.h"

namespace vellico::platform {
namespace {

using test::LaunchRecord;
using test::waitForRecords;

// Children of this process that ended and were never collected.
int zombieChildren() {
  int zombies = 0;
  for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat("/proc/" + name + "/stat");
    // Entries that are not processes, and processes that ended since the listing, have no stat
    // file to open and are skipped.
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // The text after ") " starts with the state, so "12 (a) b) Z 7 0" gives rest[0] "Z" and
    // rest[1] "7", the parent's pid.
    if (rest.size() > 1 && rest[0] == "Z" && rest[1].toInt() == ::getpid()) ++zombies;
  }
  return zombies;
}

// Waits up to 20 s for started programs that ended to be collected.
bool noZombiesLeft() {
  // 2000 rounds of 10 ms make the 20 s; the count is taken again afterwards, so running out of
  // time gives false.
  for (int i = 0; i < 2000 && zombieChildren() > 0; ++i) ::usleep(10000);
  return zombieChildren() == 0;
}

// The build must define ARGV_RECORDER_PATH as a string literal.
const std::string kRecorder = ARGV_RECORDER_PATH;

// Each case records into a fresh folder and runs in a fresh working folder,
// where a shell's redirection or substitution would leave files behind.
class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(records.isValid());
    ASSERT_TRUE(work.isValid());
    ::setenv("VELLICO_TEST_RECORD_DIR", records.path().toLocal8Bit().constData(), 1);
    ::setenv("VELLICO_OPENER", kRecorder.c_str(), 1);
    ASSERT_TRUE(QDir::setCurrent(work.path()));
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the process has left the work
    // folder by the time QTemporaryDir deletes it.
    QDir::setCurrent(QDir::tempPath());
    ::unsetenv("VELLICO_OPENER");
  }
  QStringList leftInWorkFolder() const {
    return QDir(work.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
  }
  QTemporaryDir records;
  QTemporaryDir work;
  DesktopLauncher launcher;
};

QString q(const std::string& text) {
  return QString::fromStdString(text);
}

TEST_F(LaunchTest, RunStartsOneProgramWithShellCharactersAsPlainArguments) {
  struct Case {
    std::string line;
    std::vector<std::string> arguments;
  };
  // Blanks split arguments except inside double quotes, so "c | d" stays whole while $(touch made)
  // becomes two arguments. An empty "" still counts as an argument, \" gives a plain quote, and
  // single quotes group nothing.
  const Case cases[] = {
      {kRecorder + " \"two words\" plain", {"two words", "plain"}},
      {kRecorder + " a;b $(touch made) `touch made2` \"c | d\" > out.txt && touch made3",
       {"a;b", "$(touch", "made)", "`touch", "made2`", "c | d", ">", "out.txt", "&&", "touch",
        "made3"}},
      {"\"" + kRecorder + "\" \"\" x\\\"y 'single quoted'", {"", "x\"y", "'single", "quoted'"}},
  };
  for (const Case& c : cases) {
    // A folder for this case alone, replacing the one from SetUp, so that a count of one record
    // cannot include an earlier case's run.
    QTemporaryDir caseRecords;
    ::setenv("VELLICO_TEST_RECORD_DIR", caseRecords.path().toLocal8Bit().constData(), 1);
    EXPECT_TRUE(launcher.run(q(c.line)).started) << c.line;
    const std::vector<LaunchRecord> got = waitForRecords(caseRecords.path());
    // Stops the test here if nothing was recorded, since got[0] would then not exist.
    ASSERT_EQ(got.size(), 1u) << c.line;
    EXPECT_EQ(got[0].arguments, c.arguments) << c.line;
    EXPECT_TRUE(leftInWorkFolder().isEmpty()) << c.line;
  }
  EXPECT_TRUE(noZombiesLeft());
}

TEST_F(LaunchTest, RunSaysWhatCannotStart) {
  // This path exists but is a folder, so it fails for another reason than the missing programs do.
  const std::string notAProgram = work.path().toStdString();  // a folder
  const std::string lines[] = {"",
                               "   ",
                               "\"\"",
                               "/nonexistent/mailer --new",
                               "vellico-no-such-program-anywhere",
                               notAProgram};
  for (const std::string& line : lines) {
    const LaunchOutcome outcome = launcher.run(q(line));
    EXPECT_FALSE(outcome.started) << line;
    EXPECT_FALSE(outcome.whyNot.isEmpty()) << line;
  }
}

TEST_F(LaunchTest, OpenHandsTheAddressToTheOpenerAsOneArgument) {
  const std::string address =
      "http://example.org/a b?q=\"x\"&y=$(touch made);z=`touch made2`|tee made3";
  EXPECT_TRUE(launcher.open(q(address), work.path()).started);
  const std::vector<LaunchRecord> got = waitForRecords(records.path());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].arguments, std::vector<std::string>{address});
  // Both sides are made canonical, because a temporary folder reached through a symbolic link can
  // have two spellings.
  EXPECT_EQ(QDir(QString::fromStdString(got[0].directory)).canonicalPath(),
            QDir(work.path()).canonicalPath());
  EXPECT_TRUE(leftInWorkFolder().isEmpty());
  EXPECT_TRUE(noZombiesLeft());
}

TEST_F(LaunchTest, OpenPassesUnicodeOnAsUtf8) {
  EXPECT_TRUE(launcher.open(QString::fromUtf8("http://caf\u00e9.example/\u20ac"), {}).started);
  const std::vector<LaunchRecord> got = waitForRecords(records.path());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].arguments, std::vector<std::string>{"http://caf\u00e9.example/\u20ac"});
}

TEST_F(LaunchTest, OpenFailuresSayWhyAndStartNothing) {
  const QString missing = work.path() + "/missing-folder";
  struct Case {
    QString document;
    QString directory;
    const char* why;
  };
  // The second case names a valid address, so the missing folder is the one thing left to fail on.
  const Case cases[] = {
      {"", "", "nothing was named"},
      {"http://x.example", missing, "the current folder does not exist"},
  };
  for (const Case& c : cases) {
    const LaunchOutcome outcome = launcher.open(c.document, c.directory);
    EXPECT_FALSE(outcome.started) << c.why;
    EXPECT_TRUE(outcome.whyNot.contains(QString::fromLatin1(c.why))) << outcome.whyNot.toStdString();
  }
  ::setenv("VELLICO_OPENER", "/nonexistent/opener", 1);
  // The folder is left empty here, so the failure comes from the opener itself, and the message
  // must name its path.
  const LaunchOutcome noOpener = launcher.open("http://x.example", {});
  EXPECT_FALSE(noOpener.started);
  EXPECT_TRUE(noOpener.whyNot.contains("/nonexistent/opener is missing"))
      << noOpener.whyNot.toStdString();
  // All the attempts above share this records folder, so one look covers every one of them.
  EXPECT_TRUE(QDir(records.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace vellico::platform
