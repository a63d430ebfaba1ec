// Installs the build tree into a private prefix and checks what lands there
// as a desktop would: desktop-file-validate for the desktop entry,
// appstreamcli for the metainfo, groff for the manual page. A missing tool
// skips its check with a message (tools/install-deps.sh installs them).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the command could not be started or did not exit by itself, for example
// when a signal ended it.
struct ToolRun {
  int status = -1;
  std::string output;  // standard output and error together
};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& word) {
  std::string result = "'";
  for (const char c : word) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// The command goes through the shell, so callers quote their paths. The redirection is appended at
// the end and thus belongs to the last command of a pipeline or list.
ToolRun run(const std::string& command) {
  ToolRun result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  // Reads until the end of the output before closing the pipe, so a talkative tool is not stopped
  // by a full one. Only the n bytes just read are appended.
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    result.output.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Asks the shell's own lookup, which fails for a name not on the PATH. The name is not quoted, so
// it has to be a plain word.
bool haveTool(const std::string& name) {
  return run("command -v " + name + " >/dev/null").status == 0;
}

// A file that cannot be opened reads as empty; the tests check that it exists first.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The installation is made once and shared by the tests of the suite, which only read it. That is
// why folder and prefix are static.
class InstalledFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_.emplace("installed");
    prefix_ = folder_->path();
    const ToolRun installed = run(quoted(CMAKE_COMMAND_PATH) + " --install " + quoted(BUILD_TREE) +
                                  " --prefix " + quoted(prefix_.string()));
    ASSERT_EQ(installed.status, 0) << installed.output;
  }
  // Ends the folder with the suite instead of leaving it to the destruction of statics at exit.
  static void TearDownTestSuite() { folder_.reset(); }

  static fs::path share() { return prefix_ / "share"; }
  static fs::path metainfo() {
    return share() / "metainfo" / "example.quorvex.vellico.metainfo.xml";
  }

  // Optional, so that the folder is made when the suite starts and not when the program loads.
  static inline std::optional<vellico::testing::TempFolder> folder_;
  static fs::path prefix_;
};

fs::path InstalledFilesTest::prefix_;

TEST_F(InstalledFilesTest, TheDesktopEntryIsValid) {
  const fs::path entry = share() / "applications" / "vellico.desktop";
  ASSERT_TRUE(fs::exists(entry));
  // The skip comes after the check that needs no tool, so a missing entry fails even where the
  // validator is absent.
  if (!haveTool("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
  const ToolRun validated = run("desktop-file-validate " + quoted(entry.string()));
  EXPECT_EQ(validated.status, 0) << validated.output;
  // Looks for reported errors as well, so the test does not rest on the exit status alone.
  EXPECT_EQ(validated.output.find("error:"), std::string::npos) << validated.output;
}

TEST_F(InstalledFilesTest, TheMetainfoIsValidAndLaunchesTheDesktopEntry) {
  ASSERT_TRUE(fs::exists(metainfo()));
  const std::string text = readFile(metainfo());
  std::smatch launchable;
  ASSERT_TRUE(std::regex_search(
      text, launchable, std::regex(R"(<launchable type="desktop-id">([^<]+)</launchable>)")));
  // The captured id is itself the file name to find among the installed entries, which ties the
  // two files together.
  EXPECT_TRUE(fs::exists(share() / "applications" / launchable[1].str())) << launchable[1];
  EXPECT_NE(text.find("<binary>vellico</binary>"), std::string::npos);
  EXPECT_TRUE(fs::exists(prefix_ / "bin" / "vellico"));
  if (!haveTool("appstreamcli")) GTEST_SKIP() << "appstreamcli is not installed";
  // Without network access the result does not depend on whether the addresses in the metainfo
  // answer.
  const ToolRun validated = run("appstreamcli validate --no-net " + quoted(metainfo().string()));
  EXPECT_EQ(validated.status, 0) << validated.output;
}

TEST_F(InstalledFilesTest, TheManualPageDescribesEveryCommandWithoutWarnings) {
  const fs::path page = share() / "man" / "man1" / "vellico.1";
  ASSERT_TRUE(fs::exists(page));
  const std::string text = readFile(page);
  for (const char* command : {"import", "export", "add", "list", "search"}) {
    EXPECT_NE(text.find(".B vellico " + std::string(command)), std::string::npos) << command;
  }
  for (const char* option : {"--data", "--title", "--folder", "--notes", "--json", "--help"}) {
    std::string escaped;
    // The page writes its hyphens escaped, so the option is searched for in that form: --data
    // becomes \-\-data.
    for (const char c : std::string(option))
      escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(text.find(escaped), std::string::npos) << option;
  }
  if (!haveTool("groff")) GTEST_SKIP() << "groff is not installed";
  // All warnings are on and -z suppresses the formatted page, so whatever is left in the output is
  // a complaint and it has to be empty.
  const ToolRun formatted = run("groff -man -ww -z -Tutf8 " + quoted(page.string()));
  EXPECT_EQ(formatted.status, 0) << formatted.output;
  EXPECT_EQ(formatted.output, "");
}

// The launcher starts the entry, which answers the commands itself and
// becomes the desktop program beside it when none is given.
TEST_F(InstalledFilesTest, TheLauncherTheEntryAndTheDesktopProgramAreInPlace) {
  const fs::path programs = prefix_ / "libexec" / "vellico";
  for (const char* name : {"vellico", "vellico-desktop"}) {
    SCOPED_TRACE(name);
    // Asks for execute permission, which also fails if the file is missing.
    EXPECT_EQ(::access((programs / name).c_str(), X_OK), 0);
  }
  const ToolRun version = run(quoted((prefix_ / "bin" / "vellico").string()) + " --version");
  EXPECT_EQ(version.status, 0) << version.output;
  EXPECT_EQ(version.output, "Vellico 1.5\n");
  // Both display variables are removed, so the command has to answer without a desktop. The data
  // folder does not exist, which gives status 2 and a message.
  const ToolRun listed =
      run("env -u DISPLAY -u WAYLAND_DISPLAY " + quoted((prefix_ / "bin" / "vellico").string()) +
          " list --data " + quoted((prefix_ / "no-data").string()));
  EXPECT_EQ(listed.status, 2) << listed.output;
  // A search backwards from position 0 can only match at the start, so this tests the prefix.
  EXPECT_EQ(listed.output.rfind("vellico list: ", 0), 0u) << listed.output;
  // An argument it does not know makes the desktop program end with a message, so the test can run
  // it without windows staying open.
  const ToolRun desktop = run(quoted((programs / "vellico-desktop").string()) + " --bogus");
  EXPECT_EQ(desktop.status, 2) << desktop.output;
  EXPECT_NE(desktop.output.find("unknown argument '--bogus'"), std::string::npos) << desktop.output;
}

}  // namespace
