/*
 * Checks how a name and a default extension become an absolute path. Relative names start at the
 * current directory, dot parts are resolved, and only the last part is upper-cased. A refused name
 * returns an error code and leaves the result string as it was.
 */
#include "runtime/path_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/error_codes.h"
#include "tests/support/temp_folder.h"

namespace vellico::runtime {
namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh current directory and restores the old one.
class PathServiceTest : public ::testing::Test {
 protected:
  // The order of these members matters: the folder must exist before it is entered, and its path
  // is read once inside. Destruction runs backwards, so the folder is left before its object goes.
  vellico::testing::TempFolder folder_{"vellico-path"};
  vellico::testing::CurrentFolder inFolder_{folder_.path()};
  std::string cwd_ = fs::current_path().string();
};

TEST_F(PathServiceTest, FullPaths) {
  struct Case {
    std::string name;
    std::string extension;
    std::string expected;  // a leading "~" stands for the current directory
  } cases[] = {
      {"folder", ".VDB", "~/FOLDER.VDB"},
      {"DATA", ".VDB", "~/DATA.VDB"},
      {"data", ".vdb", "~/DATA.VDB"},
      {"Sub/data", ".VDB", "~/Sub/DATA.VDB"},
      {"sub/../data.vdb", ".VDB", "~/DATA.VDB"},
      {"./a/./b", ".VDB", "~/a/B.VDB"},
      {"/Abs/Dir/file.txt", ".VDB", "/Abs/Dir/FILE.TXT"},
      {"/x/../../y", ".VDB", "/Y.VDB"},
      {"//x//y", ".VDB", "/x/Y.VDB"},
      {"name.", ".VDB", "~/NAME"},
      {"name. ", ".VDB", "~/NAME"},
      {"name  ", ".VDB", "~/NAME.VDB"},
      {"arch.tar", ".VDB", "~/ARCH.TAR"},
      {".hidden", ".VDB", "~/.HIDDEN"},
      {"caf\xC3\xA9", ".VDB", "~/CAF\xC3\xA9.VDB"},
      {"help.txt", "", "~/HELP.TXT"},
      {"data", "", "~/DATA"},
      {"vstore", ".tcf", "~/VSTORE.TCF"},
  };
  // The extension is added only to a last part without a dot. A closing dot asks for none and is
  // dropped itself, while a leading dot counts, so ".hidden" stays without one.
  for (const Case& c : cases) {
    std::string expected = c.expected;
    if (expected.front() == '~') expected = cwd_ + expected.substr(1);
    std::string result = "unchanged";
    EXPECT_EQ(fullPath(c.name, c.extension, &result), 0) << c.name;
    EXPECT_EQ(result, expected) << c.name;
  }
}

TEST_F(PathServiceTest, InvalidNames) {
  const std::string longest(143 - 5, 'A');  // "/" + name + ".VDB" makes 143
  const std::string cases[] = {"", "dir/", "/", ".", "..", "a/..", "...", " . ",
                               "/" + longest + "A",
                               // long as given, though short once resolved
                               std::string(140, '/') + "DATA"};
  // These names either leave no file name once resolved, as "a/.." does, or exceed 143 characters
  // before or after resolving.
  for (const std::string& name : cases) {
    std::string result = "unchanged";
    EXPECT_EQ(fullPath(name, ".VDB", &result), ErrorCode::kInvalidFilename) << name;
    EXPECT_EQ(result, "unchanged") << name;
  }
  std::string result;
  ASSERT_EQ(fullPath("/" + longest, ".VDB", &result), 0);
  EXPECT_EQ(result.size(), 143u);
  // Without an extension the same name makes just 1 + 139 = 140 characters.
  ASSERT_EQ(fullPath("/" + longest + "A", "", &result), 0) << "the limit applies to the result";
}

TEST_F(PathServiceTest, RemovedCurrentDirectory) {
  fs::create_directory("gone");
  fs::current_path("gone");
  // Removing the directory the process stands in leaves relative names without a starting point,
  // which gives code 3.
  fs::remove(cwd_ + "/gone");
  std::string result = "unchanged";
  EXPECT_EQ(fullPath("data", ".VDB", &result), 3);
  EXPECT_EQ(result, "unchanged");
  EXPECT_EQ(fullPath("/abs/data", ".VDB", &result), 0) << "absolute names need no directory";
}

}  // namespace
}  // namespace vellico::runtime
