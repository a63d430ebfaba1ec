// Files the tool may not read, and enciphered files read with their owner
// text from a file or the environment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "store/file/store_file.h"
#include "tests/tools/vstore/vstore_fixture.h"

namespace vellico::tools::vstore::testing {
namespace {

constexpr const char* kOwner = "Secret owner!";

class VstoreAccess : public VstoreTest {
 protected:
  void TearDown() override {
    ::unsetenv(kOwnerVariable);
    VstoreTest::TearDown();
  }

  // A table of one record in an enciphered file.
  void writeEnciphered() {
    TestTable& t = declareMixed("SECRET");
    t.table.owner = {kOwner, static_cast<std::int32_t>(std::strlen(kOwner))};
    createAndOpen(t);
    add(t, {"Hidden", 1, 0, 0, {}, "x", 0, 0, 0, 0});
    close(t);
  }

  void writeOwnerFile(const std::string& name, const std::string& content) {
    std::ofstream(path(name), std::ios::binary) << content;
  }
};

// Runs the tool in a child process that may not read `file`: as root,
// which may read anything, the child takes the ids of nobody, who may not
// enter the test's private folder; otherwise the file loses its read
// permission. The child's exit code, and what it wrote to standard error.
CommandRun runUnprivileged(const std::vector<std::string>& arguments, const std::string& file) {
  if (::geteuid() != 0) ::chmod(file.c_str(), 0);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {-1, "", "pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    const CommandRun run = runVstore(arguments);
    if (::write(pipeEnds[1], run.err.data(), run.err.size()) < 0) ::_exit(98);
    ::_exit(run.code);
  }
  ::close(pipeEnds[1]);
  CommandRun run;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) run.err.append(buffer, n);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::chmod(file.c_str(), 0644);
  return run;
}

TEST_F(VstoreAccess, AFileItMayNotReadIsPermissionDeniedAndAHeldOneIsAccessDenied) {
  TestTable& t = openMixed();
  add(t, {"Alpha", 1, 0, 0, {}, "red", 0, 0, 0, 0});
  close(t);
  for (const char* command : {"info", "dump", "check"}) {
    SCOPED_TRACE(command);
    const CommandRun denied = runUnprivileged({command, path("MIXED.VDB")}, path("MIXED.VDB"));
    EXPECT_EQ(denied.code, 2);
    EXPECT_EQ(denied.err, "vstore: " + path("MIXED.VDB") + ": permission denied\n");

    store::StoreFile holder;
    ASSERT_EQ(holder.open(path("MIXED.VDB"), 0x12), 0);  // read and write, deny all
    const CommandRun held = runVstore({command, "MIXED.VDB"});
    EXPECT_EQ(held.code, 2);
    EXPECT_EQ(held.err,
              "vstore: MIXED.VDB: access denied (held by another process, or a pending "
              "transaction cannot be decided)\n");
    holder.close();
  }
}

TEST_F(VstoreAccess, AnEncipheredFileIsReadWithItsOwnerTextFromAFileOrTheEnvironment) {
  writeEnciphered();
  writeOwnerFile("owner.txt", std::string(kOwner) + "\n");
  writeOwnerFile("wrong.txt", "Not the owner");
  struct Case {
    std::vector<std::string> arguments;
    const char* variable;  // VSTORE_OWNER, or none
    int code;
    std::string err;
  };
  const Case cases[] = {
      {{"info", "SECRET.VDB"}, nullptr, 2, "vstore: SECRET.VDB: not a data file\n"},
      {{"info", "--owner-file", "owner.txt", "SECRET.VDB"}, nullptr, 0, ""},
      {{"check", "--owner-file", "owner.txt", "SECRET.VDB"}, nullptr, 0, ""},
      {{"dump", "--json", "--owner-file", "owner.txt", "SECRET.VDB"}, nullptr, 0, ""},
      {{"dump", "SECRET.VDB"}, kOwner, 0, ""},
      // The file named on the command line wins over the environment.
      {{"info", "--owner-file", "wrong.txt", "SECRET.VDB"},
       kOwner,
       2,
       "vstore: SECRET.VDB: not a data file, or not enciphered with the owner text given\n"},
      {{"check", "SECRET.VDB"},
       "wrong",
       2,
       "vstore: SECRET.VDB: not a data file, or not enciphered with the owner text given\n"},
      {{"info", "--owner-file", "missing.txt", "SECRET.VDB"},
       nullptr,
       2,
       "vstore: missing.txt: the owner file cannot be read\n"},
      {{"info", "--owner-file"},
       nullptr,
       2,
       "vstore: --owner-file: no file given\nTry 'vstore --help'.\n"},
      // Never the text itself on the command line: others can read that.
      {{"info", "--owner", kOwner, "SECRET.VDB"},
       nullptr,
       2,
       "vstore: unknown option '--owner' for info\nTry 'vstore --help'.\n"},
  };
  const std::vector<std::uint8_t> before = fileBytes(path("SECRET.VDB"));
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown + (c.variable ? std::string("with VSTORE_OWNER=") + c.variable : ""));
    if (c.variable != nullptr) {
      ::setenv(kOwnerVariable, c.variable, 1);
    } else {
      ::unsetenv(kOwnerVariable);
    }
    const CommandRun run = runVstore(c.arguments);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(run.err, c.err);
    if (c.code == 0 && c.arguments[0] == "info") {
      EXPECT_NE(run.out.find("table \"UNNAMED\" number 1 records 1"), std::string::npos) << run.out;
    }
    if (c.code == 0 && c.arguments[0] == "dump") {
      EXPECT_NE(run.out.find("Hidden"), std::string::npos) << run.out;
    }
    if (c.code == 0 && c.arguments[0] == "check") {
      EXPECT_EQ(run.out, "SECRET.VDB: sound\n");
    }
  }
  EXPECT_EQ(fileBytes(path("SECRET.VDB")), before);
}

}  // namespace
}  // namespace vellico::tools::vstore::testing
