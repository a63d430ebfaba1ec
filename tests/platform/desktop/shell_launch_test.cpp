/*
 * Runs WinExec and ShellExecuteA against real child processes and checks both their Windows-style
 * return codes and what the child received. SetUp puts the recorder in the opener's place and
 * gives it a folder for its records, which waitForRecords reads back. As the results are bare
 * numbers, the failure tests compare them with the limit of 32 or with a named SE_ERR code.
 */
#include "platform/desktop/shell_launch.h"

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
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // A /proc file reports no size in advance, so it is read to its end and not by length.
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Only zombies whose parent is this process count; those of other programs are not this test's
    // concern.
    if (rest.size() > 1 && rest[0] == "Z" && rest[1].toInt() == ::getpid()) ++zombies;
  }
  return zombies;
}

// Waits up to 20 s for started programs that ended to be collected.
bool noZombiesLeft() {
  // Collecting may happen a little after a child ends, so the scan is repeated every 10 ms before
  // it is judged.
  for (int i = 0; i < 2000 && zombieChildren() > 0; ++i) ::usleep(10000);
  return zombieChildren() == 0;
}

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
    // The current folder must move away before the fixture's members go, since work deletes its
    // folder when destroyed.
    QDir::setCurrent(QDir::tempPath());
    ::unsetenv("VELLICO_OPENER");
  }
  QStringList leftInWorkFolder() const {
    return QDir(work.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
  }
  QTemporaryDir records;
  QTemporaryDir work;
};

TEST_F(LaunchTest, WinExecStartsOneProgramWithShellCharactersAsPlainArguments) {
  struct Case {
    std::string line;
    std::vector<std::string> arguments;
  };
  // The expected lists leave out the program itself. In the second line ">" and "&&" arrive as
  // ordinary words, and the backquotes stay attached to "touch" and "made2".
  const Case cases[] = {
      {kRecorder + " \"two words\" plain", {"two words", "plain"}},
      {kRecorder + " a;b $(touch made) `touch made2` \"c | d\" > out.txt && touch made3",
       {"a;b", "$(touch", "made)", "`touch", "made2`", "c | d", ">", "out.txt", "&&", "touch",
        "made3"}},
      {"\"" + kRecorder + "\" \"\" x\\\"y 'single quoted'", {"", "x\"y", "'single", "quoted'"}},
  };
  for (const Case& c : cases) {
    // With its own folder, each case finds exactly one record, whatever the earlier cases left
    // behind.
    QTemporaryDir caseRecords;
    ::setenv("VELLICO_TEST_RECORD_DIR", caseRecords.path().toLocal8Bit().constData(), 1);
    // WinExec reports success as a value above 31, and lower values are error codes.
    EXPECT_GT(WinExec(c.line.c_str(), 5), 31u) << c.line;
    const std::vector<LaunchRecord> got = waitForRecords(caseRecords.path());
    ASSERT_EQ(got.size(), 1u) << c.line;
    EXPECT_EQ(got[0].arguments, c.arguments) << c.line;
    // A shell would have created out.txt or one of the "made" files here.
    EXPECT_TRUE(leftInWorkFolder().isEmpty()) << c.line;
  }
  EXPECT_TRUE(noZombiesLeft());
}

TEST_F(LaunchTest, WinExecReportsWhatCannotStartBelow32) {
  const std::string notAProgram = work.path().toStdString();  // a folder
  const char* lines[] = {"",
                         "   ",
                         "\"\"",
                         "/nonexistent/mailer --new",
                         "vellico-no-such-program-anywhere",
                         notAProgram.c_str()};
  for (const char* line : lines) EXPECT_LT(WinExec(line, 5), 32u) << line;
  // A null command line must give an error code too, not a crash.
  EXPECT_LT(WinExec(nullptr, 5), 32u);
}

TEST_F(LaunchTest, ShellExecuteHandsTheAddressToTheOpenerAsOneArgument) {
  const std::string address =
      "http://example.org/a b?q=\"x\"&y=$(touch made);z=`touch made2`|tee made3";
  EXPECT_GT(ShellExecuteA(0, "open", address.c_str(), "", work.path().toLocal8Bit().constData(), 1),
            32);
  const std::vector<LaunchRecord> got = waitForRecords(records.path());
  ASSERT_EQ(got.size(), 1u);
  // The address holds spaces, quotes and shell characters, yet must arrive as a single argument,
  // unchanged.
  EXPECT_EQ(got[0].arguments, std::vector<std::string>{address});
  EXPECT_EQ(QDir(QString::fromStdString(got[0].directory)).canonicalPath(),
            QDir(work.path()).canonicalPath());
  EXPECT_TRUE(leftInWorkFolder().isEmpty());
  EXPECT_TRUE(noZombiesLeft());
}

TEST_F(LaunchTest, ShellExecuteTakesAnsiTextAndADefaultVerb) {
  // In Windows-1252 the byte E9 is é and 80 is the euro sign, and the opener must get both as
  // UTF-8. The null verb stands for the default one, and the null folder is accepted as well.
  EXPECT_GT(ShellExecuteA(0, nullptr, "http://caf\xe9.example/\x80", nullptr, nullptr, 1), 32);
  const std::vector<LaunchRecord> got = waitForRecords(records.path());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].arguments, std::vector<std::string>{"http://caf\u00e9.example/\u20ac"});
}

TEST_F(LaunchTest, ShellExecuteFailuresAreAtMost32AndStartNothing) {
  const std::string missing = work.path().toStdString() + "/missing-folder";
  // Each of these calls has one thing wrong, so the code tells which check refused it: the verb,
  // the document (empty or null) or the folder.
  EXPECT_EQ(ShellExecuteA(0, "print", "http://x.example", "", "", 1), SE_ERR_NOASSOC);
  EXPECT_EQ(ShellExecuteA(0, "open", "", "", "", 1), SE_ERR_FNF);
  EXPECT_EQ(ShellExecuteA(0, "open", nullptr, "", "", 1), SE_ERR_FNF);
  EXPECT_EQ(ShellExecuteA(0, "open", "http://x.example", "", missing.c_str(), 1), SE_ERR_PNF);
  ::setenv("VELLICO_OPENER", "/nonexistent/opener", 1);
  // Only the upper limit is checked here, so the exact code for a missing opener is left open.
  EXPECT_LE(ShellExecuteA(0, "open", "http://x.example", "", "", 1), 32);
  // No call above may have reached the recorder, which writes into this folder when it runs.
  EXPECT_TRUE(QDir(records.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace vellico::platform
