// The command line: help, usage errors with exit code 2, and the program's
// own exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "tests/tools/vstore/vstore_fixture.h"

namespace vellico::tools::vstore::testing {
namespace {

// Checks the command line on two levels. The first two tests call runVstore in process and compare
// the exit code and the full text of both streams. The last test builds a data file with the
// fixture, damages a copy and starts the built program through the shell, which shows the codes a
// caller gets: 0 for success, 1 for a damaged file, 2 for a usage error or a file that does not
// exist.
TEST(VstoreCommandLine, HelpGoesToStandardOutput) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"help"}, {"dump", "--help"}, {"check", "-h", "X.VDB"}}) {
    const CommandRun run = runVstore(arguments);
    EXPECT_EQ(run.code, 0) << arguments[0];
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.err, "");
  }
}

TEST(VstoreCommandLine, UsageErrorsSayWhatIsWrong) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no command given"},
      {{"frob", "X.VDB"}, "unknown command 'frob'"},
      {{"info"}, "info: no file given"},
      {{"check", "A.VDB", "B.VDB"}, "check: too many arguments"},
      {{"dump", "A.VDB", "T", "U"}, "dump: too many arguments"},
      {{"dump", "--xml", "A.VDB"}, "unknown option '--xml' for dump"},
      {{"check", "--json", "A.VDB"}, "unknown option '--json' for check"},
      {{"dump", "--json"}, "dump: no file given"},
  };
  for (const auto& [arguments, message] : cases) {
    const CommandRun run = runVstore(arguments);
    EXPECT_EQ(run.code, 2) << message;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vstore: " + message + "\nTry 'vstore --help'.\n");
  }
}

class VstoreProgram : public VstoreTest {
 protected:
  // Runs the built program; its exit code.
  static int exitCodeOf(const std::string& arguments) {
    // Named, not a temporary: GCC 12 misreads "x" + temporary (-Wrestrict) at -O3.
    const std::string program = VSTORE_PROGRAM;
    // The quotes keep a program path with spaces in one piece, while the arguments stay unquoted
    // so that the shell splits them.
    const std::string command = "'" + program + "' " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code itself. The -1 covers whatever is not a
    // normal exit and matches no expected code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(VstoreProgram, ExitCodesReachTheShell) {
  TestTable& t = openMixed();
  add(t, {"Alpha", 1, 0, 0, {}, "red", 0, 0, 0, 0});
  close(t);
  std::filesystem::copy_file(path("MIXED.VDB"), path("BROKEN.VDB"),
                             std::filesystem::copy_options::overwrite_existing);
  {
    // One record was added but the count now says 7, which check has to report. The inner block
    // matters: its end runs the destructor, which finishes the write and closes the file before
    // the program opens it.
    FileDamage damage(path("BROKEN.VDB"));
    damage.setCount(damage.tableNumber("UNNAMED"), store::RecordKind::kData, {7, 0});
  }
  const std::pair<const char*, int> cases[] = {
      {"--help", 0},
      {"check MIXED.VDB", 0},
      {"info MIXED.VDB", 0},
      {"dump MIXED.VDB", 0},
      {"check BROKEN.VDB", 1},
      {"check MISSING.VDB", 2},
      {"", 2},
      {"dump --json MIXED.VDB", 0},
  };
  for (const auto& [arguments, code] : cases) EXPECT_EQ(exitCodeOf(arguments), code) << arguments;
}

}  // namespace
}  // namespace vellico::tools::vstore::testing
