// The `vellico` program from outside: --help and --version answer on the
// terminal with no display at all, a wrong argument is refused, and the
// launcher prepares the program folder and starts the program in it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using Outcome = vellico::testing::ProgramOutcome;

// The environment is set before start() because a child takes its environment when it is launched.
// No working directory is set, so the child inherits the test's own; the tests with relative names
// depend on that.
Outcome run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(program, arguments);
  return vellico::testing::finishProgram(process);
}

// No display of any kind: a program that made a window could not start.
QProcessEnvironment withoutDisplay() {
  // QT_QPA_PLATFORM goes as well as the two display names, because a value such as "offscreen"
  // would let Qt start with no display. The rest of the environment is kept, and the tests insert
  // what a case needs on top.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  return env;
}

// Binary mode and a whole-buffer copy keep NUL bytes, which the launcher's records use as
// separators. A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(ProgramEntryTest, HelpAndVersionAnswerOnTheTerminalWithoutADisplay) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    const Outcome help = run(VELLICO_PATH, {option}, withoutDisplay());
    EXPECT_EQ(help.exitCode, 0) << help.err;
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // "starts with"; text found further on gives npos.
    EXPECT_EQ(help.out.rfind("Usage: vellico", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");
  }
  for (const char* option : {"--version", "-v", "-V"}) {
    SCOPED_TRACE(option);
    const Outcome version = run(VELLICO_PATH, {option}, withoutDisplay());
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "Vellico 1.5\n");
  }
}

// No display that answers: one line saying what to set, code 2, and no
// abort from deep inside Qt.
TEST(ProgramEntryTest, WithoutADisplayItSaysSoInOneLineAndEndsWith2) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> set;
  };
  // The cases cover both an unset variable and one that is set but leads nowhere, so looking only
  // at whether a variable exists would not pass.
  const std::vector<Case> cases = {
      {"nothing set", {}},
      {"an X display nobody serves", {{"DISPLAY", ":987"}}},
      {"a Wayland socket that is not there",
       {{"WAYLAND_DISPLAY", "wayland-none"}, {"XDG_RUNTIME_DIR", "/nonexistent"}}},
      {"both missing", {{"DISPLAY", ":986"}, {"WAYLAND_DISPLAY", "/nonexistent/wayland-0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the stripped environment, so a variable set for one case cannot
    // reach the next.
    QProcessEnvironment env = withoutDisplay();
    for (const auto& [name, value] : c.set) env.insert(name, value);
    // The display is needed with or without `--data`, so both ways of starting must end alike.
    for (const QStringList& arguments : {QStringList{}, QStringList{"--data", "/tmp"}}) {
      const Outcome outcome = run(VELLICO_PATH, arguments, env);
      EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
      // The whole of stderr is compared, so one extra line, for example a message from Qt, fails
      // the test.
      EXPECT_EQ(outcome.err, "vellico: no display: set DISPLAY or WAYLAND_DISPLAY\n");
      EXPECT_EQ(outcome.out, "");
    }
  }
}

TEST(ProgramEntryTest, HelpSaysWhenAWaylandSessionWithoutXCannotCapture) {
  QProcessEnvironment wayland = withoutDisplay();
  // Help depends on the environment: a Wayland name without DISPLAY adds the note on XWayland, and
  // with neither set, as in the second run below, the note must be absent.
  wayland.insert("WAYLAND_DISPLAY", "wayland-test");
  const Outcome withoutX = run(VELLICO_PATH, {"--help"}, wayland);
  EXPECT_EQ(withoutX.exitCode, 0);
  EXPECT_NE(withoutX.out.find("needs XWayland"), std::string::npos) << withoutX.out;
  const Outcome plain = run(VELLICO_PATH, {"--help"}, withoutDisplay());
  EXPECT_EQ(plain.out.find("XWayland"), std::string::npos) << plain.out;
}

TEST(ProgramEntryTest, AWrongArgumentIsRefusedWithUsageAndCode2) {
  // In each case the argument to be refused comes last, because the check below looks for
  // arguments.back() in the message. {"-h", "-v"} must therefore name '-v': an option that is
  // valid alone is refused after another one.
  const std::vector<QStringList> cases = {
      {"--bogus"}, {"-x"}, {"--help", "extra"}, {"-h", "-v"}, {"file.txt"}};
  for (const QStringList& arguments : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const Outcome refused = run(VELLICO_PATH, arguments, withoutDisplay());
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("unknown argument '" + arguments.back().toStdString() + "'"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("Usage: vellico"), std::string::npos);
  }
}

// With a display and no command, the entry becomes the desktop program beside
// it: the same process, its arguments, its exit status. A stand-in takes the
// desktop program's place in a copy of the entry's folder.
TEST(ProgramEntryTest, WithADisplayItBecomesTheDesktopProgramBesideIt) {
  vellico::testing::TempFolder folder("entry");
  const fs::path entry = folder.path() / "vellico";
  fs::copy_file(VELLICO_PATH, entry);
  QProcessEnvironment env = withoutDisplay();
  // "offscreen" counts as a display here, which takes the entry past its no-display answer without
  // a real screen.
  env.insert("QT_QPA_PLATFORM", "offscreen");

  const Outcome missing = run(QString::fromStdString(entry.string()), {}, env);
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err.rfind("vellico: cannot start the desktop program " +
                                  (folder.path() / "vellico-desktop").string() + ": ",
                              0),
            0u)
      << missing.err;

  const fs::path record = folder.path() / "started";
  // The script records its process id and argument count, then exits with 7, a status the entry
  // does not give in the other cases. The temporary stream closes at the end of the statement, so
  // the file is complete before it is run.
  std::ofstream(folder.path() / "vellico-desktop")
      << "#!/bin/sh\necho \"$$ $#\" >'" << record.string() << "'\nexit 7\n";
  fs::permissions(folder.path() / "vellico-desktop", fs::perms::owner_all);
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QString::fromStdString(entry.string()), {});
  ASSERT_TRUE(process.waitForStarted());
  // The id is read while the process is known to have started, since QProcess no longer reports it
  // after the end. That is why run() is not used here.
  const qint64 pid = process.processId();
  const Outcome started = vellico::testing::finishProgram(process);
  EXPECT_EQ(started.exitCode, 7) << started.err;
  // The ids agree only if the entry replaced itself with the script; a child process would have
  // its own. With id 4321 the record reads "4321 0", the 0 being the argument count.
  EXPECT_EQ(readFile(record), std::to_string(pid) + " 0\n");
}

// Gives each launcher test its own home, data home and record folder below one temporary root. A
// test runs the launcher with env_, and the program it starts leaves a record there, which
// started() reads back.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the record folder is made here, since started() iterates over it and a missing one
    // would throw. The home and data folders are left for the launcher to create.
    fs::create_directories(root_ / "records");
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("HOME", QString::fromStdString((root_ / "home").string()));
    env_.insert("XDG_DATA_HOME", QString::fromStdString((root_ / "data").string()));
    env_.insert("VELLICO_TEST_RECORD_DIR", QString::fromStdString((root_ / "records").string()));
  }
  // The directory and arguments the program was started with.
  std::pair<std::string, std::vector<std::string>> started() const {
    // A record is a run of fields, each ended by a NUL, so spaces inside an argument survive. The
    // first is the directory, the second is skipped and the rest are arguments: "/d", "x", "one",
    // "two words" gives "/d" and {"one", "two words"}. Only the first record met is read, so a
    // test that launches repeatedly must empty the folder before each start.
    for (const auto& entry : fs::directory_iterator(root_ / "records")) {
      const std::string record = readFile(entry.path());
      std::vector<std::string> fields;
      std::string item;
      for (char c : record) {
        if (c == '\0') {
          fields.push_back(item);
          item.clear();
        } else {
          item += c;
        }
      }
      // Keeps begin() + 2 within the vector; a shorter record gives the same empty pair as no
      // record.
      if (fields.size() < 2) break;
      return {fields[0], std::vector<std::string>(fields.begin() + 2, fields.end())};
    }
    return {};
  }

  // Must stay declared before root_, which is initialised from it.
  vellico::testing::TempFolder folder_{"launcher"};
  fs::path root_ = folder_.path();
  QProcessEnvironment env_;
};

const char* const kFolderFiles[] = {"help.txt", "closed.ico", "opened.ico", "drop.wav"};

TEST_F(LauncherTest, ItFillsTheProgramFolderAndStartsTheProgramThere) {
  const Outcome launched = run(TEST_LAUNCHER_PATH, {"one", "two words"}, env_);
  ASSERT_EQ(launched.exitCode, 0) << launched.err;
  const fs::path folder = root_ / "data" / "vellico";
  for (const char* name : kFolderFiles) {
    EXPECT_EQ(readFile(folder / name), readFile(fs::path(RESOURCES_DIR) / name)) << name;
  }
  const auto [directory, arguments] = started();
  EXPECT_EQ(directory, folder.string());
  EXPECT_EQ(arguments, (std::vector<std::string>{"one", "two words"}));
}

// `--data DIR` names another program folder, relative to where it was
// typed: filled like the default one, and handed on whole.
TEST_F(LauncherTest, DataNamesAnotherProgramFolderFilledAndHandedOnWhole) {
  const fs::path folder = fs::current_path() / "launcher-data-folder";
  // This folder lies in the test's current directory, not under the temporary root, so leftovers
  // of an earlier run are removed first.
  fs::remove_all(folder);
  const Outcome launched = run(TEST_LAUNCHER_PATH, {"--data", "launcher-data-folder"}, env_);
  ASSERT_EQ(launched.exitCode, 0) << launched.err;
  for (const char* name : kFolderFiles) EXPECT_TRUE(fs::exists(folder / name)) << name;
  const auto [directory, arguments] = started();
  EXPECT_EQ(directory, folder.string());
  // The relative name arrives as a full path, because the program is started in that folder, where
  // the name as typed would point somewhere else.
  EXPECT_EQ(arguments, (std::vector<std::string>{"--data", folder.string()}));
  EXPECT_FALSE(fs::exists(root_ / "data" / "vellico"));
  fs::remove_all(folder);
}

TEST_F(LauncherTest, AnOlderCopyIsReplacedAndANewerOneKept) {
  const fs::path folder = root_ / "data" / "vellico";
  fs::create_directories(folder);
  std::ofstream(folder / "help.txt") << "old help";
  std::ofstream(folder / "drop.wav") << "the user's own sound";
  // help.txt older than the program's, drop.wav newer.
  struct utimbuf old_times {
    // Access and modification time, in seconds since 1970, so help.txt is far older than the
    // installed one. drop.wav keeps the time it was just written.
    1000, 1000
  };
  ASSERT_EQ(::utime((folder / "help.txt").c_str(), &old_times), 0);
  const Outcome launched = run(TEST_LAUNCHER_PATH, {}, env_);
  ASSERT_EQ(launched.exitCode, 0) << launched.err;
  EXPECT_EQ(readFile(folder / "help.txt"), readFile(fs::path(RESOURCES_DIR) / "help.txt"));
  EXPECT_EQ(readFile(folder / "drop.wav"), "the user's own sound");
}

TEST_F(LauncherTest, ARelativeDataHomeGivesWayToTheDefaultFolder) {
  // A relative value is not resolved against any directory: the launcher falls back to
  // .local/share under HOME, which SetUp placed inside the temporary root.
  env_.insert("XDG_DATA_HOME", "relative/data");
  const Outcome launched = run(TEST_LAUNCHER_PATH, {}, env_);
  ASSERT_EQ(launched.exitCode, 0) << launched.err;
  EXPECT_EQ(started().first, (root_ / "home" / ".local" / "share" / "vellico").string());
  EXPECT_TRUE(fs::exists(root_ / "home" / ".local" / "share" / "vellico" / "help.txt"));
}

TEST_F(LauncherTest, CommandsRunWhereTheyWereTypedWithoutPreparingTheFolder) {
  for (const char* command : {"import", "export", "add", "list", "search"}) {
    SCOPED_TRACE(command);
    // Emptied on each round, so that started() reads this command's record and not an earlier one.
    fs::remove_all(root_ / "records");
    fs::create_directories(root_ / "records");
    const Outcome launched = run(TEST_LAUNCHER_PATH, {command, "relative.html"}, env_);
    ASSERT_EQ(launched.exitCode, 0) << launched.err;
    const auto [directory, arguments] = started();
    // A file named on the command line is from the folder it was typed in.
    EXPECT_EQ(directory, fs::current_path().string());
    // The file name is handed on unchanged, unlike the folder after `--data`, because the command
    // runs in the directory where it was typed.
    EXPECT_EQ(arguments, (std::vector<std::string>{command, "relative.html"}));
  }
  EXPECT_FALSE(fs::exists(root_ / "data" / "vellico"));
}

mode_t modeOf(const fs::path& path) {
  // The mask drops the file type and keeps the permission bits: a directory's 040700 becomes 0700.
  // A path that cannot be examined gives 0, which none of the expected modes equals.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// The bookmarks and notes are the user's alone: a new program folder is
// made 0700 whatever the umask lets through; a folder that exists keeps
// the mode its owner gave it.
TEST_F(LauncherTest, ANewProgramFolderIsTheOwnersAloneAndAnExistingOneKeepsItsMode) {
  // The launcher inherits this mask. A folder made with the usual 0777 would come out as 0755, so
  // 0700 below shows that the launcher asked for it.
  const mode_t previousMask = ::umask(022);
  const fs::path folder = root_ / "data" / "vellico";
  Outcome launched = run(TEST_LAUNCHER_PATH, {}, env_);
  EXPECT_EQ(launched.exitCode, 0) << launched.err;
  EXPECT_EQ(modeOf(folder), 0700u);
  // The data home above it is an ordinary folder.
  EXPECT_EQ(modeOf(root_ / "data"), 0755u);

  // 0750 differs from both 0700 and 0755, so resetting the mode either way on the second start
  // would show.
  ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
  launched = run(TEST_LAUNCHER_PATH, {}, env_);
  EXPECT_EQ(launched.exitCode, 0) << launched.err;
  EXPECT_EQ(modeOf(folder), 0750u);
  ::umask(previousMask);
}

TEST_F(LauncherTest, HelpAndVersionNeedNoFolder) {
  for (const char* option : {"--version", "-h", "-V"}) {
    SCOPED_TRACE(option);
    fs::remove_all(root_ / "records");
    fs::create_directories(root_ / "records");
    const Outcome launched = run(TEST_LAUNCHER_PATH, {option}, env_);
    ASSERT_EQ(launched.exitCode, 0) << launched.err;
    EXPECT_FALSE(fs::exists(root_ / "data" / "vellico"));
    // The launcher does not answer these options itself: it starts the program with the option as
    // its only argument, and still leaves the data folder unmade.
    EXPECT_EQ(started().second, std::vector<std::string>{option});
  }
}

}  // namespace
