/*
 * Checks copyFile and moveFile on real files in a temporary folder, through a PosixFileSystem
 * passed in by the test. After the calls each test compares the contents and counts the folder's
 * entries, so a lost source, a half-written target or a leftover file shows. The last test uses
 * the forms without a layer argument, which go to the layer set by FileSystem::install.
 */
#include "platform/file_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix_file_system.h"
#include "tests/support/temp_folder.h"

namespace vellico::platform {
namespace {

namespace fs = std::filesystem;

class FileCopyTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // No temporary file may be left behind.
  void expectOnly(std::initializer_list<std::string> names) const {
    std::size_t count = 0;
    // Only the top level is counted: a subfolder is one entry, whatever it holds.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      (void)entry;
      ++count;
    }
    // With distinct names, an equal count and the presence of each name together mean that nothing
    // else is there.
    EXPECT_EQ(count, names.size());
    for (const std::string& name : names) EXPECT_TRUE(fs::exists(path(name))) << name;
  }

  PosixFileSystem layer_;
  vellico::testing::TempFolder folder_{"vellico-copy"};
  // Built from folder_, so it must be declared after it.
  std::string dir_ = folder_.path().string();
};

TEST_F(FileCopyTest, CopyMakesAWholeCopy) {
  std::string content(200'000, '\0');
  // Steps of 7 run through all 256 byte values, zero included, so a copy that stops at a zero or
  // alters some bytes is noticed.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  write("A.VDB", content);
  EXPECT_EQ(copyFile(layer_, path("A.VDB"), path("B.VDB")), platform::FileError::kNone);
  EXPECT_EQ(read("B.VDB"), content);
  EXPECT_EQ(read("A.VDB"), content);
  write("EMPTY.VDB", "");
  EXPECT_EQ(copyFile(layer_, path("EMPTY.VDB"), path("C.VDB")), platform::FileError::kNone);
  EXPECT_EQ(read("C.VDB"), "");
  expectOnly({"A.VDB", "B.VDB", "EMPTY.VDB", "C.VDB"});
}

TEST_F(FileCopyTest, CopyErrorsLoseNothing) {
  write("A.VDB", "source");
  write("B.VDB", "target");
  fs::create_directory(path("sub"));
  // Each row must fail and leave the files alone, since later rows use the same ones. Copying a
  // file onto itself is refused even with replace set, as emptying the target would empty the
  // source.
  struct Case {
    std::string from, to;
    bool replace;
    platform::FileError error;
  } cases[] = {
      {"MISSING.VDB", "X.VDB", false, FileError::kFileNotFound},
      {"nodir/A.VDB", "X.VDB", false, FileError::kPathNotFound},
      {"A.VDB", "nodir/X.VDB", false, FileError::kPathNotFound},
      {"A.VDB", "B.VDB", false, FileError::kFileExists},
      {"A.VDB", "A.VDB", true, FileError::kAccessDenied},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(copyFile(layer_, path(c.from), path(c.to), c.replace), c.error) << c.from;
  }
  EXPECT_EQ(read("A.VDB"), "source");
  EXPECT_EQ(read("B.VDB"), "target");
  expectOnly({"A.VDB", "B.VDB", "sub"});
}

TEST_F(FileCopyTest, CopyReplacesWhenAskedAndIntoDirectories) {
  write("A.VDB", "source");
  // Longer than the new content, 19 bytes against 6, so an old tail left in place would show.
  write("B.VDB", "a longer old target");
  fs::create_directory(path("sub"));
  EXPECT_EQ(copyFile(layer_, path("A.VDB"), path("B.VDB"), true), platform::FileError::kNone);
  EXPECT_EQ(read("B.VDB"), "source");
  // A folder as target means a file of the source's name inside it. The second such copy finds
  // sub/A.VDB there and fails, because replace was not asked for.
  EXPECT_EQ(copyFile(layer_, path("A.VDB"), path("sub")), platform::FileError::kNone);
  EXPECT_EQ(read("sub/A.VDB"), "source");
  EXPECT_EQ(copyFile(layer_, path("A.VDB"), path("sub")), FileError::kFileExists);
}

TEST_F(FileCopyTest, CopyRespectsAWriterThatDeniesReading) {
  write("A.VDB", "source");
  platform::FileError error = static_cast<platform::FileError>(-1);
  auto holder = layer_.open(path("A.VDB"), OpenMode::kReadWrite | OpenMode::kDenyAll, &error);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(copyFile(layer_, path("A.VDB"), path("B.VDB")), FileError::kSharingViolation);
  holder.reset();
  // Denying nothing does not help: the open for writing is enough to refuse the copy.
  auto writer = layer_.open(path("A.VDB"), OpenMode::kReadWrite | OpenMode::kDenyNone, &error);
  EXPECT_EQ(copyFile(layer_, path("A.VDB"), path("B.VDB")), FileError::kSharingViolation)
      << "a file open for writing elsewhere cannot be copied consistently";
  writer.reset();
  EXPECT_EQ(copyFile(layer_, path("A.VDB"), path("B.VDB")), platform::FileError::kNone);
  expectOnly({"A.VDB", "B.VDB"});
}

TEST_F(FileCopyTest, Move) {
  write("A.VDB", "first");
  write("B.VDB", "second");
  fs::create_directory(path("sub"));
  // The rows run in order on the same files: A.VDB survives three refusals, becomes C.VDB in the
  // fourth row and goes into sub in the fifth.
  struct Case {
    std::string from, to;
    platform::FileError error;
  } cases[] = {
      {"MISSING.VDB", "X.VDB", FileError::kFileNotFound},
      {"A.VDB", "B.VDB", FileError::kFileExists},
      {"A.VDB", "nodir/X.VDB", FileError::kPathNotFound},
      {"A.VDB", "C.VDB", FileError::kNone},
      {"C.VDB", "sub", FileError::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moveFile(layer_, path(c.from), path(c.to)), c.error) << c.from << " " << c.to;
  }
  EXPECT_EQ(read("sub/C.VDB"), "first");
  EXPECT_EQ(read("B.VDB"), "second");
  expectOnly({"B.VDB", "sub"});
}

// A layer that fails every open, to show which layer the short forms use.
class FullDiskLayer final : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::string&, std::uint32_t,
                             platform::FileError* error) override {
    *error = FileError::kDiskFull;
    return nullptr;
  }
  platform::FileError remove(const std::string&) override { return platform::FileError::kNone; }
  platform::FileError rename(const std::string&, const std::string&) override {
    return FileError::kDiskFull;
  }
  // Says yes for the source and no for the target B.VDB, so a check made beforehand finds nothing
  // wrong and the error comes from the failing call.
  bool exists(const std::string& path) override { return path.ends_with("A.VDB"); }
};

TEST_F(FileCopyTest, ShortFormsUseTheInstalledLayer) {
  write("A.VDB", "source");
  FullDiskLayer full;
  FileSystem::install(&full);
  EXPECT_EQ(copyFile(path("A.VDB"), path("B.VDB")), FileError::kDiskFull);
  EXPECT_EQ(moveFile(path("A.VDB"), path("B.VDB")), FileError::kDiskFull);
  // full is a local, so it must be uninstalled before the test ends. The same two calls then
  // succeed, which also shows that the failed ones left A.VDB in place.
  FileSystem::install(nullptr);
  EXPECT_EQ(copyFile(path("A.VDB"), path("B.VDB")), platform::FileError::kNone);
  EXPECT_EQ(moveFile(path("A.VDB"), path("C.VDB")), platform::FileError::kNone);
  expectOnly({"B.VDB", "C.VDB"});
}

}  // namespace
}  // namespace vellico::platform
