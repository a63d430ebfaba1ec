/*
 * Checks the POSIX file layer's Windows-like behaviour: error codes, sharing modes between opens,
 * and byte-range locks that conflict even within one process. The fixture opens one data file
 * through its own layer, while threads with further layers and forked children stand for other
 * users of that file. A Child runs an action, sends its result back through a pipe and keeps what
 * it opened until release(). Tests therefore read result() before they probe for conflicts, and
 * call release() before they expect the file or range to be free.
 */
#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "runtime/os_error.h"
#include "tests/support/temp_folder.h"

namespace vellico::platform {
namespace {

namespace fs = std::filesystem;
using namespace OpenMode;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // Starts the code at -1, which is no real answer, so a layer that forgets to set the error
  // cannot pass for success. Callers that do not care about the code leave error out.
  std::unique_ptr<File> open(std::uint32_t mode, FileError* error = nullptr) {
    FileError code = static_cast<FileError>(-1);
    auto file = layer_.open(path_, mode, &code);
    if (error != nullptr) *error = code;
    return file;
  }
  // Denies nothing to others, so several files made this way can be open together, and keeps the
  // content of a file that exists.
  std::unique_ptr<File> create() {
    FileError error = static_cast<FileError>(-1);
    auto file = open(kReadWrite | kDenyNone | kCreate, &error);
    EXPECT_EQ(error, FileError::kNone);
    return file;
  }

  PosixFileSystem layer_;
  vellico::testing::TempFolder folder_{"vellico-file"};
  std::string dir_ = folder_.path().string();
  std::string path_ = dir_ + "/DATA.VDB";
};

// A child process that opens or locks the file, reports its result through a
// pipe and holds on until told to go (or exits after `holdFor`).
class Child {
 public:
  template <typename Action>
  explicit Child(Action action) {
    // One pipe each way: the parent closes toChild to say go, and the child sends one byte through
    // toParent. Each side closes the ends it does not use, because a read sees the end of a pipe
    // only once no writer is left.
    int toChild[2];
    int toParent[2];
    EXPECT_EQ(::pipe(toChild), 0);
    EXPECT_EQ(::pipe(toParent), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(toChild[1]);
      ::close(toParent[0]);
      const int result = action();
      const char byte = static_cast<char>(result);
      // _exit ends the child on the spot, so it neither goes on with its copy of the test nor
      // flushes output buffered by the parent a second time.
      if (::write(toParent[1], &byte, 1) != 1) ::_exit(99);
      char go;
      if (::read(toChild[0], &go, 1) < 0) ::_exit(98);  // EOF also means go
      ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    go_ = toChild[1];
    result_ = toParent[0];
  }
  ~Child() { release(); }

  // The child's result: its error code, or -1 when it died first.
  int result() {
    char byte;
    // The result travels as one byte, so it must lie within 0 to 255. The cast keeps codes over
    // 127 positive: 132 comes back as 132, not as -124.
    return ::read(result_, &byte, 1) == 1 ? static_cast<unsigned char>(byte) : -1;
  }
  // Lets the child exit (dropping its file) and reaps it.
  void release() {
    // Covers a failed fork and a child already reaped, so the destructor can follow an explicit
    // release().
    if (pid_ <= 0) return;
    ::close(go_);
    ::close(result_);
    // Waiting for the exit matters as much as asking for it: only once the child has ended are its
    // descriptors closed and its locks gone.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int go_ = -1;
  int result_ = -1;
};

TEST_F(PosixFileSystemTest, ReadWriteTruncateAndSize) {
  auto file = create();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->size(), 0);

  const std::string text = "bookmarks";
  // Written past the end of an empty file: the size becomes 100 + 9 = 109, and the first 100 bytes
  // are a hole that must read as zeros.
  IoResult written = file->write(100, text.data(), text.size());
  EXPECT_EQ(written.bytes, text.size());
  EXPECT_EQ(written.error, platform::FileError::kNone);
  EXPECT_EQ(file->flush(), platform::FileError::kNone);
  EXPECT_EQ(file->size(), 109);

  std::string back(20, '?');
  IoResult read = file->read(100, back.data(), back.size());
  EXPECT_EQ(read.error, platform::FileError::kNone);
  EXPECT_EQ(read.bytes, text.size()) << "a read past the end stops at the end";
  EXPECT_EQ(back.substr(0, text.size()), text);

  char hole[4] = {1, 1, 1, 1};
  EXPECT_EQ(file->read(0, hole, 4).bytes, 4u);
  EXPECT_EQ(std::string(hole, 4), std::string(4, '\0'));

  EXPECT_EQ(file->truncate(104), platform::FileError::kNone);
  EXPECT_EQ(file->size(), 104);
  // Offset 200 lies beyond the 104 bytes left, so nothing is read.
  EXPECT_EQ(file->read(200, back.data(), 1).bytes, 0u);
}

TEST_F(PosixFileSystemTest, DescriptorsAreClosedOnExec) {
  auto file = create();
  auto reader = open(kRead | kDenyNone);
  int found = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // The links in /proc/self/fd name the open files. With an error code read_symlink returns an
    // empty path on failure, which does not match and is skipped.
    if (fs::read_symlink(entry.path(), error) != fs::path(path_)) continue;
    const int fd = std::stoi(entry.path().filename().string());
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "started programs must not inherit it";
    ++found;
  }
  // One descriptor for each of the two opens; the count also shows that the loop did look at them.
  EXPECT_EQ(found, 2);
}

// Under relatime the first read after a change would write a new access
// time, and the next flush would wait for that inode write. Files the user
// owns are opened without access-time updates.
TEST_F(PosixFileSystemTest, ReadsLeaveTheAccessTimeOfAnOwnFileAsItWas) {
  {
    auto file = create();
    ASSERT_EQ(file->write(0, "bookmarks", 9).error, FileError::kNone);
  }
  // An access time older than the change: a plain read would renew it.
  const timespec times[2] = {{1000000, 0}, {0, UTIME_NOW}};
  // Set after the block above has closed the writer. Only the access time is made old; UTIME_NOW
  // gives the file a fresh modification time.
  ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  auto file = open(kRead | kDenyNone);
  ASSERT_NE(file, nullptr);
  char back[9];
  ASSERT_EQ(file->read(0, back, sizeof back).bytes, sizeof back);
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_atim.tv_sec, 1000000);
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) != fs::path(path_)) continue;
    // Checked as well as the time, since on a file system mounted without access times the
    // comparison above would hold for any open.
    EXPECT_NE(::fcntl(std::stoi(entry.path().filename().string()), F_GETFL) & O_NOATIME, 0);
  }
}

TEST_F(PosixFileSystemTest, CreateKeepsExistingContent) {
  {
    auto file = create();
    ASSERT_EQ(file->write(0, "abc", 3).error, FileError::kNone);
  }
  // kCreate makes a missing file but does not empty one that is there, so the three bytes stay.
  auto again = create();
  EXPECT_EQ(again->size(), 3);
}

TEST_F(PosixFileSystemTest, AccessModeIsEnforced) {
  { ASSERT_NE(create(), nullptr); }
  auto reader = open(kRead | kDenyNone);
  ASSERT_NE(reader, nullptr);
  char byte = 'x';
  EXPECT_EQ(reader->write(0, &byte, 1).error, FileError::kAccessDenied);
  EXPECT_EQ(reader->truncate(0), FileError::kAccessDenied);
  // A refusal is reported twice, as the return value and as the last OS error, and the two must
  // agree.
  EXPECT_EQ(runtime::lastOsError(), platform::errorCodeOf(FileError::kAccessDenied));

  auto writer = open(kWrite | kDenyNone);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->write(0, &byte, 1).error, FileError::kNone);
  EXPECT_EQ(writer->read(0, &byte, 1).error, FileError::kAccessDenied);
}

TEST_F(PosixFileSystemTest, OpenErrors) {
  fs::create_directory(dir_ + "/folder");
  // A missing last name and a missing folder on the way have different codes. POSIX would open a
  // folder for reading, but the layer must refuse it. The last two rows pair a mode the layer
  // rejects with kCreate, so a check made only after creating would leave NEW.VDB behind.
  struct Case {
    std::string path;
    std::uint32_t mode;
    FileError error;
  } cases[] = {
      {"/MISSING.VDB", kReadWrite | kDenyNone, FileError::kFileNotFound},
      {"/nodir/MISSING.VDB", kReadWrite | kDenyNone, FileError::kPathNotFound},
      {"/nodir/NEW.VDB", kReadWrite | kDenyNone | kCreate, FileError::kPathNotFound},
      {"/folder", kRead | kDenyNone, FileError::kAccessDenied},
      {"/folder", kReadWrite | kDenyNone, FileError::kAccessDenied},
      {"/NEW.VDB", 0x03 | kCreate, FileError::kInvalidAccess},
      {"/NEW.VDB", kRead | 0x50 | kCreate, FileError::kInvalidAccess},
  };
  for (const Case& c : cases) {
    FileError error = static_cast<FileError>(-1);
    // Cleared first, so that a code left by the row before cannot pass for this one's.
    runtime::recordOsError(0);
    EXPECT_EQ(layer_.open(dir_ + c.path, c.mode, &error), nullptr) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_EQ(runtime::lastOsError(), errorCodeOf(c.error)) << c.path;
  }
  EXPECT_FALSE(layer_.exists(dir_ + "/NEW.VDB")) << "a refused mode creates nothing";
}

TEST_F(PosixFileSystemTest, FullDiskAndTooManyOpenFiles) {
  // /dev/full fails every write with ENOSPC.
  FileError error = static_cast<FileError>(-1);
  auto full = layer_.open("/dev/full", kReadWrite | kDenyNone, &error);
  ASSERT_NE(full, nullptr) << errorCodeOf(error);
  const char data[16] = {};
  const IoResult result = full->write(0, data, sizeof data);
  EXPECT_EQ(result.error, FileError::kDiskFull);
  EXPECT_EQ(runtime::lastOsError(), platform::errorCodeOf(FileError::kDiskFull));

  { ASSERT_NE(create(), nullptr); }
  const std::string path = path_;
  // Run in a child because the lowered limit holds for a whole process and would hamper the tests
  // that follow.
  Child limited([path] {
    // Room for the pipes and standard streams only.
    const rlimit limit{8, 8};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 97;
    PosixFileSystem layer;
    std::vector<std::unique_ptr<File>> files;
    // A limit of 8 allows descriptors 0 to 7, some of them in use already, so 16 opens cannot all
    // succeed. They deny nothing to each other, which leaves the limit as the expected reason for
    // a refusal.
    for (int i = 0; i < 16; ++i) {
      FileError code = static_cast<FileError>(-1);
      auto file = layer.open(path, kReadWrite | kDenyNone, &code);
      if (file == nullptr) return errorCodeOf(code);
      files.push_back(std::move(file));
    }
    return 0;
  });
  EXPECT_EQ(limited.result(), errorCodeOf(FileError::kTooManyOpenFiles));
}

// The layer's answers are a type of their own, never mixed silently with
// the store's codes; errorCodeOf gives the number the store posts.
static_assert(!std::is_convertible_v<FileError, int>);
// The tables below write these two as plain 32 and 33.
static_assert(errorCodeOf(FileError::kSharingViolation) == 32);
static_assert(errorCodeOf(FileError::kLockViolation) == 33);

TEST(MapErrnoTest, NumbersTheStoreKnows) {
  struct Case {
    int err;
    int code;
  } cases[] = {
      {0, 0},        {ENOENT, 2},   {ENOTDIR, 3}, {EMFILE, 4},
      {ENFILE, 4},   {EACCES, 5},   {EPERM, 5},   {EROFS, 5},
      {ENOSPC, 112}, {EDQUOT, 112}, {EEXIST, 80}, {EIO, 1117},
      {EINVAL, 87},  {ENOMEM, 8},   {EBADF, 6},   {ECHILD, 0x20000000 | ECHILD},
  };
  // Several errno values share one code, as EACCES, EPERM and EROFS do with 5. One without a code
  // of its own keeps its number with 0x20000000 added: ECHILD is 10 on Linux and gives 0x2000000A.
  for (const Case& c : cases) EXPECT_EQ(errorCodeOf(mapErrno(c.err)), c.code) << c.err;
}

TEST_F(PosixFileSystemTest, PermissionDeniedForAnotherUser) {
  { ASSERT_NE(create(), nullptr); }
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  // The other user has to pass through the folder to reach the file, so the refusal comes from the
  // file's own 0444.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  // Root ignores file permissions, so the checks run as an unprivileged user.
  static constexpr int kCannotDropPrivileges = 97;
  auto asOtherUser = [](auto action) {
    return [action] {
      // The group goes first: once setuid has given up root, setgid would be refused.
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        return kCannotDropPrivileges;
      }
      return action();
    };
  };
  const std::string path = path_;
  Child writer(asOtherUser([path] {
    FileError error = static_cast<FileError>(-1);
    PosixFileSystem layer;
    auto file = layer.open(path, kReadWrite | kDenyNone, &error);
    return errorCodeOf(error);
  }));
  const int refused = writer.result();
  if (refused == kCannotDropPrivileges) GTEST_SKIP() << "no unprivileged user to test with";
  EXPECT_EQ(refused, errorCodeOf(FileError::kAccessDenied));
  writer.release();

  // A read-only file still opens for reading, denies others and can be locked.
  Child reader(asOtherUser([path] {
    FileError error = static_cast<FileError>(-1);
    PosixFileSystem layer;
    auto file = layer.open(path, kRead | kDenyWrite, &error);
    // Adding 100 tells a failed open from a failed lock: 105 is access denied on opening, 5 the
    // same on locking.
    if (error != FileError::kNone) return 100 + errorCodeOf(error);
    const int code = errorCodeOf(file->lock(0x80000000, 1, false));
    // Without this the file would close as the lambda returns, which is before the result is sent,
    // and the parent would find no conflict.
    file.release();  // held until the child exits
    return code;
  }));
  ASSERT_EQ(reader.result(), 0);
  FileError error = static_cast<FileError>(-1);
  EXPECT_EQ(open(kReadWrite | kDenyNone, &error), nullptr);
  // The file is read-only as well, but the answer must be the child's kDenyWrite and not the
  // permission.
  EXPECT_EQ(error, FileError::kSharingViolation);
  auto otherReader = open(kRead | kDenyNone, &error);
  ASSERT_NE(otherReader, nullptr);
  EXPECT_EQ(otherReader->lock(0x80000000, 1, false), FileError::kLockViolation)
      << "a shared lock of a read-only open still keeps a writer out";
}

TEST_F(PosixFileSystemTest, LocksConflictBetweenOpensAndAreNotReentrant) {
  auto first = create();
  auto second = create();
  struct Case {
    std::uint64_t offset, length;
  };
  // In bytes: 0x80000000 to 0x800003FE, the single byte 0x80000401, and 0x100000000 to
  // 0x10000000F. That leaves 0x800003FF and 0x80000400 free between the first two.
  const Case held[] = {{0x80000000, 0x3FF}, {0x80000401, 1}, {0x1'00000000, 16}};
  for (const Case& c : held)
    ASSERT_EQ(first->lock(c.offset, c.length, false), platform::FileError::kNone);

  // The codes expected when the open that holds the ranges asks, and when the other one does. They
  // are equal in each row, because a second lock on a held range is refused even to its holder.
  struct Probe {
    std::uint64_t offset, length;
    int byFirst, bySecond;
  } probes[] = {
      {0x80000000, 1, 33, 33},    // inside the writer range
      {0x800003FE, 4, 33, 33},    // overlapping its end
      {0x800003FF, 2, 0, 0},      // just past it, before lock number 0
      {0x80000401, 1, 33, 33},    // a lock number
      {0x1'0000000F, 1, 33, 33},  // beyond 4 GiB
      {0x1'00000010, 1, 0, 0},    // just after it
      {0x7FFFFF02, 1, 87, 87},    // the reserved sharing bytes
      {0x10, 0, 87, 87},          // zero length
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(errorCodeOf(first->lock(p.offset, p.length, false)), p.byFirst)
        << std::hex << p.offset;
    // A range granted to the first open must be given back, or the second would be refused because
    // of the probe itself.
    if (p.byFirst == 0) {
      ASSERT_EQ(first->unlock(p.offset, p.length), platform::FileError::kNone);
    }
    EXPECT_EQ(errorCodeOf(second->lock(p.offset, p.length, false)), p.bySecond)
        << std::hex << p.offset;
    if (p.bySecond == 0) {
      ASSERT_EQ(second->unlock(p.offset, p.length), platform::FileError::kNone);
    }
  }

  EXPECT_EQ(first->unlock(0x80000000, 1), FileError::kNotLocked) << "only whole ranges unlock";
  EXPECT_EQ(second->unlock(0x80000401, 1), FileError::kNotLocked) << "not held by this open";
  ASSERT_EQ(first->unlock(0x80000401, 1), platform::FileError::kNone);
  EXPECT_EQ(second->lock(0x80000401, 1, false), platform::FileError::kNone);
  // The first open still holds the 0x3FF bytes here, so the lock below succeeds only if closing
  // let them go.
  first.reset();  // closing drops the rest
  EXPECT_EQ(second->lock(0x80000000, 0x3FF, false), platform::FileError::kNone);
}

TEST_F(PosixFileSystemTest, LocksOfAnotherProcessHoldUntilItEnds) {
  auto writer = create();
  { ASSERT_NE(writer, nullptr); }
  // Two opens, one in a child: a lock held by the child keeps the parent out.
  const std::string path = path_;
  Child holder([path] {
    PosixFileSystem layer;
    FileError error = static_cast<FileError>(-1);
    auto file = layer.open(path, kReadWrite | kDenyNone, &error);
    if (error != FileError::kNone) return 100 + errorCodeOf(error);
    const int code = errorCodeOf(file->lock(0x80000005, 1, false));
    // Gives up the pointer, not the file: its destructor would otherwise close the file and drop
    // the lock on return.
    file.release();  // keep the lock until the process ends
    return code;
  });
  ASSERT_EQ(holder.result(), 0);
  // The range covers the child's byte 0x80000005, and one byte in conflict refuses the whole
  // request. The byte next to it is free and is granted.
  EXPECT_EQ(writer->lock(0x80000000, 0x3FF, false), FileError::kLockViolation);
  EXPECT_EQ(writer->lock(0x80000006, 1, false), platform::FileError::kNone);
  holder.release();
  // Five bytes end at 0x80000004. A longer range would meet 0x80000006, which this open locked
  // itself and cannot lock again.
  EXPECT_EQ(writer->lock(0x80000000, 5, false), platform::FileError::kNone);
  EXPECT_EQ(writer->lock(0x80000005, 1, false), platform::FileError::kNone)
      << "the child's exit dropped its lock";
}

TEST_F(PosixFileSystemTest, WaitBlocksUntilTheHolderUnlocks) {
  auto holder = create();
  auto waiter = create();
  ASSERT_EQ(holder->lock(0x80000000, 0x3FF, false), platform::FileError::kNone);
  EXPECT_EQ(waiter->lock(0x80000010, 1, false), FileError::kLockViolation);

  std::atomic<bool> unlocked{false};
  std::atomic<bool> grantedAfterUnlock{false};
  std::atomic<int> result{-1};
  std::thread thread([&] {
    // The last argument asks to wait instead of failing at once. result stays -1 until the lock
    // call returns, which is what the check after the pause relies on.
    result = errorCodeOf(waiter->lock(0x80000010, 1, true));
    grantedAfterUnlock = unlocked.load();
  });
  // Gives the waiter time to block; correctness does not depend on it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(result.load(), -1) << "the waiting lock returned while the range was held";
  // Set before the unlock, so a waiter granted by it must see true. Set afterwards, a proper grant
  // could still read false.
  unlocked = true;
  ASSERT_EQ(holder->unlock(0x80000000, 0x3FF), platform::FileError::kNone);
  thread.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_TRUE(grantedAfterUnlock.load());
  EXPECT_EQ(waiter->lock(0x80000010, 1, true), FileError::kLockViolation)
      << "a wait on a range this open already holds must not block forever";
}

TEST_F(PosixFileSystemTest, WaitAcrossProcesses) {
  { ASSERT_NE(create(), nullptr); }
  const std::string path = path_;
  Child holder([path] {
    PosixFileSystem layer;
    FileError error = static_cast<FileError>(-1);
    auto file = layer.open(path, kReadWrite | kDenyNone, &error);
    if (error != FileError::kNone) return 100 + errorCodeOf(error);
    const int code = errorCodeOf(file->lock(0x80000000, 0x3FF, false));
    file.release();  // held until the child exits
    return code;
  });
  ASSERT_EQ(holder.result(), 0);
  auto file = create();
  // Asking without waiting first proves that the child holds the range, so the wait below has
  // something to wait for.
  EXPECT_EQ(file->lock(0x80000000, 1, false), FileError::kLockViolation);

  std::atomic<bool> released{false};
  std::atomic<bool> grantedAfterRelease{false};
  std::atomic<int> result{-1};
  std::thread waiter([&] {
    result = errorCodeOf(file->lock(0x80000000, 1, true));
    grantedAfterRelease = released.load();
  });
  // Gives the waiter time to block; correctness does not depend on it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // As with an unlock, the flag goes up before the child is let go, so the waiter cannot be
  // granted first and read false.
  released = true;
  holder.release();  // the child's exit drops its lock
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_TRUE(grantedAfterRelease.load());
}

// The modes of two opens of one file, in order, and the code expected from the second: 0 or 32.
// Order matters little to the rule: with kRead | kDenyWrite and kReadWrite | kDenyNone, whichever
// comes second is refused.
struct SharingCase {
  std::uint32_t first;
  std::uint32_t second;
  int error;
};

// Windows semantics: the second open fails when its access is denied by the
// first or its denials cover the first's access.
const SharingCase kSharingCases[] = {
    {kReadWrite | kDenyNone, kReadWrite | kDenyNone, 0},
    {kReadWrite | kDenyNone, kReadWrite | kCompatible, 0},
    {kReadWrite | kCompatible, kRead | kCompatible, 0},
    {kReadWrite | kDenyNone, kRead | kDenyAll, 32},
    {kRead | kDenyAll, kRead | kDenyNone, 32},
    {kRead | kDenyAll, kWrite | kDenyNone, 32},
    {kRead | kDenyWrite, kRead | kDenyWrite, 0},
    {kRead | kDenyWrite, kRead | kDenyNone, 0},
    {kRead | kDenyWrite, kReadWrite | kDenyNone, 32},
    {kReadWrite | kDenyNone, kRead | kDenyWrite, 32},
    {kRead | kDenyNone, kRead | kDenyWrite, 0},
    {kRead | kDenyRead, kWrite | kDenyNone, 0},
    {kRead | kDenyRead, kRead | kDenyNone, 32},
    {kWrite | kDenyNone, kRead | kDenyRead, 0},
    {kWrite | kDenyNone, kWrite | kDenyWrite, 32},
    {kWrite | kDenyRead, kWrite | kDenyRead, 0},
};

TEST_F(PosixFileSystemTest, SharingWithinOneProcess) {
  { ASSERT_NE(create(), nullptr); }
  for (const SharingCase& c : kSharingCases) {
    FileError error = static_cast<FileError>(-1);
    auto first = open(c.first, &error);
    ASSERT_NE(first, nullptr) << std::hex << c.first;
    auto second = open(c.second, &error);
    EXPECT_EQ(errorCodeOf(error), c.error) << std::hex << c.first << " then " << c.second;
    // A refused open gives no file and a granted one does, so the pointer and the code must tell
    // the same story.
    EXPECT_EQ(second == nullptr, c.error != 0);
    second.reset();
    // Both are closed before the last check, whose own file is a temporary that closes at the end
    // of its statement. The next row therefore starts with nothing open.
    first.reset();
    // Once the first is closed nothing stands in the way.
    EXPECT_NE(open(c.second, &error), nullptr) << std::hex << c.second;
  }
}

TEST_F(PosixFileSystemTest, SharingWithAnotherProcess) {
  { ASSERT_NE(create(), nullptr); }
  const std::string path = path_;
  for (const SharingCase& c : kSharingCases) {
    Child child([path, mode = c.first] {
      PosixFileSystem layer;
      FileError error = static_cast<FileError>(-1);
      auto file = layer.open(path, mode, &error);
      // Also right after a failed open, where the pointer is null; the code returned then stops
      // the test at the assertion below.
      file.release();  // held until the child exits
      return errorCodeOf(error);
    });
    ASSERT_EQ(child.result(), 0) << std::hex << c.first;
    FileError error = static_cast<FileError>(-1);
    auto second = open(c.second, &error);
    EXPECT_EQ(errorCodeOf(error), c.error) << std::hex << c.first << " then " << c.second;
    // Closed before the reopening below, as a mode that denies its own access, such as kWrite |
    // kDenyWrite, would otherwise conflict with itself.
    second.reset();
    child.release();
    EXPECT_NE(open(c.second, &error), nullptr) << "the child's exit ends its claim";
  }
}

TEST_F(PosixFileSystemTest, ConcurrentExclusiveOpensNeverOverlap) {
  { ASSERT_NE(create(), nullptr); }
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> wrongErrors{0};
  std::atomic<int> successes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // Each thread has a layer of its own, so the claims must be seen between layer objects in
      // one process and not just within one.
      PosixFileSystem layer;
      for (int i = 0; i < 300; ++i) {
        FileError error = static_cast<FileError>(-1);
        auto file = layer.open(path_, kReadWrite | kDenyAll, &error);
        if (file == nullptr) {
          // Losing the race is expected, but only as a sharing violation; another code would mean
          // that an open failed halfway.
          if (error != FileError::kSharingViolation) ++wrongErrors;
          continue;
        }
        // The increment returns the new count in one atomic step, so a second holder sees 2 and is
        // counted.
        if (++inside > 1) ++overlaps;
        ++successes;
        // Lowered while the file is still open, since it closes at the end of this round. After
        // the close, another thread could get in and read a count that is too high.
        --inside;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(wrongErrors.load(), 0);
  // Without a success the overlap count would be 0 for lack of any holder, and the test would
  // prove nothing.
  EXPECT_GT(successes.load(), 0);
}

TEST_F(PosixFileSystemTest, RemoveRenameExists) {
  { ASSERT_NE(create(), nullptr); }
  const std::string moved = dir_ + "/MOVED.VDB";
  EXPECT_TRUE(layer_.exists(path_));
  EXPECT_EQ(layer_.rename(path_, moved), platform::FileError::kNone);
  EXPECT_FALSE(layer_.exists(path_));
  // The source is gone although the target exists, and the code speaks of the source. A missing
  // folder in the target gives kPathNotFound instead.
  EXPECT_EQ(layer_.rename(path_, moved), FileError::kFileNotFound);
  EXPECT_EQ(layer_.rename(moved, dir_ + "/nodir/X.VDB"), FileError::kPathNotFound);
  EXPECT_EQ(layer_.remove(moved), platform::FileError::kNone);
  EXPECT_EQ(layer_.remove(moved), FileError::kFileNotFound);
  EXPECT_EQ(layer_.remove(dir_ + "/nodir/X.VDB"), FileError::kPathNotFound);
}

// Counts the opens that reach it and fails them, so a call through FileSystem::current() can be
// traced to this layer.
class CountingLayer final : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::string&, std::uint32_t, FileError* error) override {
    ++opens;
    *error = FileError::kDiskFull;
    return nullptr;
  }
  FileError remove(const std::string&) override { return FileError::kNone; }
  FileError rename(const std::string&, const std::string&) override { return FileError::kNone; }
  bool exists(const std::string&) override { return false; }
  int opens = 0;
};

TEST(FileSystemTest, InstallReplacesAndRestoresTheLayer) {
  CountingLayer counting;
  FileSystem::install(&counting);
  FileError error = FileError::kNone;
  EXPECT_EQ(FileSystem::current().open("/x", kRead, &error), nullptr);
  EXPECT_EQ(counting.opens, 1);
  // A null pointer brings the POSIX layer back. It has to happen before counting, a local, goes
  // out of scope, or later users of current() would reach a dead object.
  FileSystem::install(nullptr);
  EXPECT_NE(dynamic_cast<PosixFileSystem*>(&FileSystem::current()), nullptr);
}

}  // namespace
}  // namespace vellico::platform
