#include "textdrv/line_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "tests/textdrv/memory_file.h"
#include "tests/textdrv/temp_dir.h"

namespace vellico::textdrv {
namespace {

using testing::MemoryFile;
using testing::readFile;
using testing::TempDir;

constexpr std::uint32_t kReadOnlyDenyAll = 0x10;
constexpr std::uint32_t kReadDenyNone = 0x40;
constexpr std::uint32_t kReadWriteDenyNone = 0x42;
constexpr std::uint32_t kReadWriteDenyAll = 0x12;

// Lines arrive padded with blanks to the record length, so they are trimmed before comparing. An
// empty line becomes an empty text, and blanks that really stood at a line's end cannot be told
// from padding. The text is taken by value, which leaves the record buffer as it was.
std::string trimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class LineFileTest : public ::testing::Test {
 protected:
  // next and get receive only a pointer, so this buffer must be as long as the text that LineFile
  // was built with.
  std::string record = std::string(255, ' ');
  // The length of this blank text is the record length; append and put also get a bare pointer and
  // take this many characters from it.
  LineFile file{std::string(255, ' ')};
  TempDir dir;
};

TEST_F(LineFileTest, MissingFileIsNotFound) {
  EXPECT_EQ(file.open(dir.file("absent.txt"), kReadOnlyDenyAll, ""), 2);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.open(dir.file("no-dir/absent.txt"), kReadOnlyDenyAll, ""), 3);
}

// The leading tab reads as eight blanks but counts as one byte, so the counts 12 + 2 + 11 + 4 make
// the 29 bytes of the file.
TEST_F(LineFileTest, CrLfBytesAddUpToTheFileSize) {
  std::string text = "first line\r\n\r\n\tindented\r\nlast";
  ASSERT_EQ(file.open(dir.write("help.txt", text), kReadOnlyDenyAll, ""), 0);
  EXPECT_EQ(file.bytes(), text.size());
  file.setSequence(0);
  std::uint64_t sum = 0;
  std::vector<std::string> lines;
  while (file.next(record.data()) == 0) {
    lines.push_back(trimRight(record));
    sum += file.bytes();
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"first line", "", "        indented", "last"}));
  EXPECT_EQ(sum, text.size());
  EXPECT_FALSE(file.hasCurrent());
  EXPECT_EQ(file.bytes(), text.size());  // no record current after the end
  EXPECT_EQ(file.close(), 0);
}

TEST_F(LineFileTest, EmptyFileHasNoLines) {
  ASSERT_EQ(file.open(dir.write("empty.txt", ""), kReadOnlyDenyAll, ""), 0);
  EXPECT_EQ(file.bytes(), 0u);
  file.setSequence(0);
  EXPECT_EQ(file.next(record.data()), 33);
  // Set to the opposite of the expected answer, so the check fails if atEnd leaves it alone.
  bool end = false;
  EXPECT_EQ(file.atEnd(end), 0);
  EXPECT_TRUE(end);
}

// One buffer holds 512 bytes, so both long lines run past it. The record takes the first 255
// characters and the rest of the line is skipped, not handed out as another line, while bytes
// still counts all 3000 + 2.
TEST_F(LineFileTest, LongLinesBeyondTheBufferWithFewestBuffers) {
  std::string text = std::string(3000, 'q') + "\r\n" + std::string(600, 'r') + "\r\nend\r\n";
  ASSERT_EQ(file.open(dir.write("long.txt", text), kReadOnlyDenyAll, "FILEBUFFERS=1"), 0);
  std::string answer;
  file.send("FILEBUFFERS", &answer);
  EXPECT_EQ(answer, "512");
  file.setSequence(1);
  ASSERT_EQ(file.next(record.data()), 0);
  EXPECT_EQ(record, std::string(255, 'q'));
  EXPECT_EQ(file.bytes(), 3002u);
  ASSERT_EQ(file.next(record.data()), 0);
  EXPECT_EQ(record, std::string(255, 'r'));
  ASSERT_EQ(file.next(record.data()), 0);
  EXPECT_EQ(trimRight(record), "end");
  EXPECT_EQ(file.next(record.data()), 33);
}

// Counting from 1, the Ctrl-Z bytes stand at 3 and 8. The first one ends the line "ab" and is
// included in its 3 bytes, and reading goes on with "cd". The second stands at a line start, so
// the sequence ends there although "ef" follows at 9.
TEST_F(LineFileTest, CtrlZEndsItsLineAndAtALineStartTheData) {
  const std::string text =
      "ab\x1a"
      "cd\r\n\x1a"
      "ef\r\n";
  ASSERT_EQ(file.open(dir.write("z.txt", text), kReadOnlyDenyAll, ""), 0);
  file.setSequence(1);
  bool end = true;
  ASSERT_EQ(file.next(record.data()), 0);
  EXPECT_EQ(trimRight(record), "ab");
  EXPECT_EQ(file.bytes(), 3u);
  EXPECT_EQ(file.atEnd(end), 0);
  EXPECT_FALSE(end);
  ASSERT_EQ(file.next(record.data()), 0);
  EXPECT_EQ(trimRight(record), "cd");
  EXPECT_EQ(file.atEnd(end), 0);
  EXPECT_TRUE(end);
  EXPECT_EQ(file.next(record.data()), 33);
  EXPECT_EQ(file.get(3, record.data()), 33);  // at a Ctrl-Z itself
  ASSERT_EQ(file.get(9, record.data()), 0);   // past the one at a line start, by pointer
  EXPECT_EQ(trimRight(record), "ef");
}

// After "two" the sequence stands at 11. The get at 1 changes the current line but not that place,
// so next goes on with "three". A get that fails, at 0 or beyond the end, leaves no line current.
TEST_F(LineFileTest, GetByPointerKeepsTheSequence) {
  ASSERT_EQ(file.open(dir.write("p.txt", "one\r\ntwo\r\nthree\r\n"), kReadOnlyDenyAll, ""), 0);
  file.setSequence(6);
  ASSERT_EQ(file.next(record.data()), 0);
  EXPECT_EQ(trimRight(record), "two");
  EXPECT_EQ(file.pointer(), 6u);
  ASSERT_EQ(file.get(1, record.data()), 0);
  EXPECT_EQ(trimRight(record), "one");
  EXPECT_EQ(file.pointer(), 1u);
  ASSERT_EQ(file.next(record.data()), 0);
  EXPECT_EQ(trimRight(record), "three");
  EXPECT_EQ(file.get(0, record.data()), 33);
  EXPECT_EQ(file.get(100, record.data()), 33);
  EXPECT_FALSE(file.hasCurrent());
}

TEST_F(LineFileTest, AddOnReadOnlyIsRefused) {
  std::string path = dir.write("ro.txt", "keep\r\n");
  ASSERT_EQ(file.open(path, kReadDenyNone, ""), 0);
  EXPECT_TRUE(file.readOnly());
  // The literal is far shorter than the 255-character record, so the refusal has to come before
  // the record is read.
  EXPECT_EQ(file.append("new"), 5);
  file.close();
  EXPECT_EQ(readFile(path), "keep\r\n");
}

TEST_F(LineFileTest, ClipDecidesWhetherTrailingBlanksAreWritten) {
  struct Case {
    const char* options;
    std::string written;
  };
  // Trailing blanks are dropped unless CLIP=OFF is given. ENDOFRECORD names a count and then the
  // bytes, so 3,60,62,10 ends the line with "<>" and a line feed. bytes covers both parts: 255 + 2
  // = 257 in the second case and 3 + 3 = 6 in the last.
  const Case cases[] = {
      {"", "abc\r\n"},
      {"CLIP=OFF", "abc" + std::string(252, ' ') + "\r\n"},
      {"CLIP=OFF/ENDOFRECORD=1,10", "abc" + std::string(252, ' ') + "\n"},
      {"ENDOFRECORD=3,60,62,10", "abc<>\n"},
  };
  for (const Case& c : cases) {
    LineFile writer(std::string(255, ' '));
    std::string path = dir.write("clip.txt", "");
    ASSERT_EQ(writer.open(path, kReadWriteDenyAll, c.options), 0);
    std::string line = "abc" + std::string(252, ' ');
    ASSERT_EQ(writer.append(line.data()), 0);
    EXPECT_EQ(writer.bytes(), c.written.size()) << c.options;
    EXPECT_EQ(writer.pointer(), 1u);
    EXPECT_EQ(writer.close(), 0);
    EXPECT_EQ(readFile(path), c.written) << c.options;
  }
}

// An appended line becomes the current one. It starts at 6, behind the five bytes of "old", and
// its 8 + 2 bytes bring the size to 15. It can be read back through the same object before the
// file is closed.
TEST_F(LineFileTest, AppendedLinesReadBack) {
  std::string path = dir.write("log.txt", "old\r\n");
  ASSERT_EQ(file.open(path, kReadWriteDenyAll, ""), 0);
  std::string line = "new line" + std::string(247, ' ');
  ASSERT_EQ(file.append(line.data()), 0);
  EXPECT_EQ(file.pointer(), 6u);
  EXPECT_EQ(file.fileSize(), 15u);
  file.setSequence(0);
  ASSERT_EQ(file.next(record.data()), 0);
  ASSERT_EQ(file.next(record.data()), 0);
  EXPECT_EQ(trimRight(record), "new line");
  EXPECT_EQ(file.next(record.data()), 33);
}

// The old line takes five bytes with its terminator. "2" needs three, and the two left over are
// the old CR LF, which now reads as an empty line. "second" needs eight and so also overwrites
// "thr" of the next line.
TEST_F(LineFileTest, PutWritesOverTheCurrentLineWithoutShifting) {
  struct Case {
    std::string line;
    std::string after;
  };
  const Case cases[] = {
      {"TWO", "one\r\nTWO\r\nthree\r\n"},
      {"2", "one\r\n2\r\n\r\nthree\r\n"},
      {"second", "one\r\nsecond\r\nee\r\n"},
  };
  for (const Case& c : cases) {
    std::string path = dir.write("put.txt", "one\r\ntwo\r\nthree\r\n");
    LineFile writer(std::string(255, ' '));
    ASSERT_EQ(writer.open(path, kReadWriteDenyAll, ""), 0);
    writer.setSequence(1);
    ASSERT_EQ(writer.next(record.data()), 0);
    ASSERT_EQ(writer.next(record.data()), 0);
    std::string line = c.line + std::string(255 - c.line.size(), ' ');
    ASSERT_EQ(writer.put(line.data()), 0);
    EXPECT_EQ(writer.pointer(), 6u);
    EXPECT_EQ(writer.bytes(), c.line.size() + 2);
    writer.close();
    EXPECT_EQ(readFile(path), c.after) << c.line;
  }
}

// The last line starts at 4 and has no terminator. Writing 6 + 2 bytes from there passes the old
// end, so the size becomes 3 + 8 = 11.
TEST_F(LineFileTest, PutOfTheLastLineGrowsTheFile) {
  std::string path = dir.write("grow.txt", "a\r\nb");
  ASSERT_EQ(file.open(path, kReadWriteDenyAll, ""), 0);
  ASSERT_EQ(file.get(4, record.data()), 0);
  std::string line = "longer" + std::string(249, ' ');
  ASSERT_EQ(file.put(line.data()), 0);
  EXPECT_EQ(file.fileSize(), 11u);
  file.close();
  EXPECT_EQ(readFile(path), "a\r\nlonger\r\n");
}

TEST_F(LineFileTest, EmptyCutsTheFile) {
  std::string path = dir.write("cut.txt", "one\r\ntwo\r\n");
  ASSERT_EQ(file.open(path, kReadWriteDenyAll, ""), 0);
  ASSERT_EQ(file.empty(), 0);
  EXPECT_EQ(file.bytes(), 0u);
  file.setSequence(0);
  EXPECT_EQ(file.next(record.data()), 33);
  file.close();
  EXPECT_EQ(readFile(path), "");
}

// The lock is held until unlock has been called as often as lock, so after the first of two
// unlocks the other opener still gets 32. Holding it makes a shared opener exclusive for that
// time.
TEST_F(LineFileTest, FileLockIsCountedAndKeepsOthersOut) {
  std::string path = dir.write("lock.txt", "x\r\n");
  LineFile other(std::string(255, ' '));
  ASSERT_EQ(file.open(path, kReadWriteDenyNone, ""), 0);
  ASSERT_EQ(other.open(path, kReadWriteDenyNone, ""), 0);
  EXPECT_FALSE(file.exclusive());
  ASSERT_EQ(file.lock(false), 0);
  ASSERT_EQ(file.lock(false), 0);
  EXPECT_EQ(file.lockCount(), 2);
  EXPECT_TRUE(file.exclusive());
  EXPECT_EQ(other.lock(false), 32);
  // A shared writer cannot take the lock for its write either.
  std::string line(255, 'w');
  EXPECT_EQ(other.append(line.data()), 5);
  EXPECT_EQ(file.unlock(), 0);
  EXPECT_EQ(other.lock(false), 32);
  EXPECT_EQ(file.unlock(), 0);
  EXPECT_EQ(other.lock(false), 0);
  EXPECT_EQ(other.unlock(), 0);
  // No lock is held by the caller here: a shared append takes the lock for its own write and
  // succeeds once the file is free.
  EXPECT_EQ(other.append(line.data()), 0);
  other.close();
  file.close();
  EXPECT_EQ(readFile(path), "x\r\n" + line + "\r\n");
}

// The reader has already met the end when the other opener adds a line. Without quick scan the
// next call looks at the file again and goes on from the same place, with no new setSequence. With
// it the reader keeps to what it has read and stays at the end.
TEST_F(LineFileTest, SharedReaderSeesLinesOthersAppendUnlessQuickScan) {
  struct Case {
    const char* options;
    int error;
  };
  const Case cases[] = {{"", 0}, {"QUICKSCAN=OFF", 0}, {"QUICKSCAN=ON", 33}};
  for (const Case& c : cases) {
    std::string path = dir.write("shared.txt", "one\r\n");
    LineFile reader(std::string(255, ' '));
    LineFile writer(std::string(255, ' '));
    ASSERT_EQ(reader.open(path, kReadDenyNone, c.options), 0);
    ASSERT_EQ(writer.open(path, kReadWriteDenyNone, ""), 0);
    reader.setSequence(0);
    ASSERT_EQ(reader.next(record.data()), 0);
    EXPECT_EQ(reader.next(record.data()), 33);
    std::string line = "two" + std::string(252, ' ');
    ASSERT_EQ(writer.append(line.data()), 0);
    EXPECT_EQ(reader.next(record.data()), c.error) << c.options;
    if (c.error == 0) {
      EXPECT_EQ(trimRight(record), "two");
    }
  }
}

// Both open the file while it is empty, so neither may rely on the size it saw then. The second
// append has to start at 13, behind the other's 12 bytes, and the third at 26.
TEST_F(LineFileTest, SharedWritersAppendAtTheRealEnd) {
  std::string path = dir.write("two-writers.txt", "");
  LineFile first(std::string(255, ' '));
  LineFile second(std::string(255, ' '));
  ASSERT_EQ(first.open(path, kReadWriteDenyNone, ""), 0);
  ASSERT_EQ(second.open(path, kReadWriteDenyNone, ""), 0);
  std::string a = "from first" + std::string(245, ' ');
  std::string b = "from second" + std::string(244, ' ');
  ASSERT_EQ(first.append(a.data()), 0);
  ASSERT_EQ(second.append(b.data()), 0);
  ASSERT_EQ(first.append(a.data()), 0);
  first.close();
  second.close();
  EXPECT_EQ(readFile(path), "from first\r\nfrom second\r\nfrom first\r\n");
}

// The child opens the file and reports through one pipe, then waits on the other, so the parent's
// attempts surely fall within the time it is held. All four modes are refused, the shared ones
// too, because the holder's deny-all covers every later opener.
TEST_F(LineFileTest, DenyAllOfAnotherProcessIsRefused) {
  std::string path = dir.write("held.txt", "held\r\n");
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LineFile holder(std::string(255, ' '));
    char status = holder.open(path, kReadOnlyDenyAll, "") == 0 ? 'y' : 'n';
    (void)!write(ready[1], &status, 1);
    char ignored;
    (void)!read(release[0], &ignored, 1);
    // Leaves without running destructors or exit handlers, so the child does not tear down the
    // fixture it shares with the parent. The end of the process is what gives up its hold on the
    // file.
    _exit(0);
  }
  char status = 0;
  ASSERT_EQ(read(ready[0], &status, 1), 1);
  ASSERT_EQ(status, 'y');
  const std::uint32_t modes[] = {kReadOnlyDenyAll, kReadDenyNone, kReadWriteDenyNone, 0x00};
  for (std::uint32_t mode : modes) {
    LineFile second(std::string(255, ' '));
    EXPECT_EQ(second.open(path, mode, ""), 5) << std::hex << mode;
    EXPECT_FALSE(second.isOpen());
  }
  char go = 'x';
  ASSERT_EQ(write(release[1], &go, 1), 1);
  int exitStatus = 0;
  // Waiting until the child is gone makes sure that its hold has ended before the file is opened
  // again.
  waitpid(child, &exitStatus, 0);
  EXPECT_EQ(file.open(path, kReadOnlyDenyAll, ""), 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// POSIX record locks do not conflict within one process, so a refusal here cannot rest on them
// alone.
TEST_F(LineFileTest, DenyAllInThisProcessIsRefused) {
  std::string path = dir.write("mine.txt", "x\r\n");
  ASSERT_EQ(file.open(path, kReadOnlyDenyAll, ""), 0);
  LineFile second(std::string(255, ' '));
  EXPECT_EQ(second.open(path, kReadOnlyDenyAll, ""), 5);
}

// A file layer that hands out one in-memory file, so writes can fail.
class MemoryFileSystem final : public platform::FileSystem {
 public:
  explicit MemoryFileSystem(MemoryFile& file) : file_(file) {}
  std::unique_ptr<platform::File> open(const std::string&, std::uint32_t,
                                       platform::FileError* error) override {
    *error = platform::FileError::kNone;
    return std::make_unique<Forward>(file_);
  }
  platform::FileError remove(const std::string&) override { return platform::FileError::kNone; }
  platform::FileError rename(const std::string&, const std::string&) override {
    return platform::FileError::kNone;
  }
  bool exists(const std::string&) override { return true; }

 private:
  struct Forward final : platform::File {
    explicit Forward(MemoryFile& to) : to(to) {}
    platform::IoResult read(std::uint64_t o, void* b, std::size_t n) override {
      return to.read(o, b, n);
    }
    platform::IoResult write(std::uint64_t o, const void* b, std::size_t n) override {
      return to.write(o, b, n);
    }
    platform::FileError flush() override { return platform::FileError::kNone; }
    platform::FileError truncate(std::uint64_t size) override { return to.truncate(size); }
    std::int64_t size(platform::FileError* error) override { return to.size(error); }
    platform::FileError lock(std::uint64_t, std::uint64_t, bool) override {
      return platform::FileError::kNone;
    }
    platform::FileError unlock(std::uint64_t, std::uint64_t) override {
      return platform::FileError::kNone;
    }
    bool isNamed(const std::string& path) override { return to.isNamed(path); }
    MemoryFile& to;
  };
  MemoryFile& file_;
};

// Ties the replacement to a scope, so the normal layer returns even when a failed ASSERT leaves
// the test early.
class InstalledLayer {
 public:
  explicit InstalledLayer(platform::FileSystem& layer) { platform::FileSystem::install(&layer); }
  ~InstalledLayer() { platform::FileSystem::install(nullptr); }
};

TEST(LineFileWriteFailure, FullDiskLosesNothing) {
  struct Case {
    const char* name;
    bool put;
    long budget;
  };
  // A put over the second line grows the file by 17 bytes; the budget lets it grow less.
  const Case cases[] = {{"AppendNothingWritten", false, 0},
                        {"AppendHalfWritten", false, 4},
                        {"PutNoGrowth", true, 0},
                        {"PutHalfGrown", true, 9}};
  for (const Case& c : cases) {
    const std::string before = "one\r\ntwo\r\n";
    MemoryFile memory(before);
    MemoryFileSystem layer(memory);
    InstalledLayer installed(layer);
    LineFile file(std::string(20, ' '));
    ASSERT_EQ(file.open("mem.txt", kReadWriteDenyAll, ""), 0);
    std::string record(20, ' ');
    ASSERT_EQ(file.get(6, record.data()), 0);
    memory.writeBudget = c.budget;
    std::string line = "a much longer line!!";
    int error = c.put ? file.put(line.data()) : file.append(line.data());
    EXPECT_EQ(error, platform::errorCodeOf(platform::FileError::kDiskFull)) << c.name;
    memory.writeBudget = -1;
    EXPECT_EQ(memory.bytes(), before) << c.name;
    EXPECT_EQ(file.fileSize(), before.size()) << c.name;
    EXPECT_EQ(file.pointer(), 6u) << c.name;  // the line read before stays current
  }
}

}  // namespace
}  // namespace vellico::textdrv
