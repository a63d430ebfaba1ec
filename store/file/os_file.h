// The operating-system file under an open data file, reached only through
// platform::FileSystem::current() so that tests can replace the disk.
//
// Transfers are whole multiples of 64 bytes, passed through the owner-string
// cipher when one is in force. Write failures never raise at once: the first
// one is kept in `writeError` and later writes are skipped until the commit
// that reports it clears it. A read that fails, or that must be whole and
// comes back short, ends the process with the report of that file.
//
// A write that continues the one before it, byte for byte, joins it: the
// joined bytes go to the file as one write before anything else reaches the
// file (a flush, a read, a truncation, a lock change, a write elsewhere, the
// size, close) or when they pass 256 KiB. A commit writes its log as one run
// of consecutive images, so the run costs one system call instead of one
// per image. Until it is handed on, a write's failure is not known yet:
// `writeError` hands the run on first, so it always tells the outcome of
// every write made so far.
//
// Space behind the data end may be reserved ahead of the commits that will
// need it (`padAhead`): blocks written once are rewritten in place by
// later commits, and a flush after a write that grows a file costs about
// twice one that does not (the file system must also store the new size
// and blocks). fallocate'd space would not do: its extents stay marked
// unwritten until the first write, which then changes them.
//
// Lock regions, all far beyond any data:
//   writer lock     0x80000000 + 0 .. 0x3FE  (1023 bytes, covers every reader slot)
//   reader lock     0x80000000 + readerSlot  (1 byte, slot kept inside 0..1022)
//   writer intent   0x80000000 + 0x3FF       (1 byte, held while a writer waits)
//   lock number n   0x80000400 + n + 1       (1 byte)
//   reader waiting  0x180000400 + readerSlot (1 byte, held while a reader waits)
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "store/file/owner_cipher.h"

namespace vellico::store {

inline constexpr std::uint64_t kLockBase = 0x80000000ULL;
inline constexpr std::uint64_t kWriterLockLength = 0x3FF;
inline constexpr std::uint64_t kLockNumberBase = 0x80000400ULL;
inline constexpr std::uint32_t kReaderSlots = 1023;
// Held by a writer while it waits for the writer range: readers that have
// not taken their slot yet wait for it, so that a stream of readers cannot
// keep a writer out. Just beyond the writer range.
inline constexpr std::uint64_t kWriterIntent = kLockBase + kWriterLockLength;
// How long a reader lets a waiting writer go first (milliseconds): long
// enough for a writer to take the range once the readers in it leave.
inline constexpr std::int64_t kWriterPrecedence = 50;
// Held by a reader while it waits for its slot, one byte per slot so that
// every waiting reader shows: a writer about to take the range lets waiting
// readers go first. Just past the highest lock number.
inline constexpr std::uint64_t kReaderWaitBase = kLockNumberBase + 0x100000000ULL;
// How long, in one lock, a writer lets waiting readers go first
// (milliseconds); and the longest pause of a wait while the other side waits
// for this one: its turn is a single commit or read.
inline constexpr std::int64_t kReaderPrecedence = 50;
inline constexpr std::int64_t kQuickPoll = 2;

class OsFile {
 public:
  // Takes the reader slot from the elapsed clock: (milliseconds / 10) kept
  // inside the writer range.
  OsFile();
  // REQUIRES: readerSlot < 1023.
  explicit OsFile(std::uint32_t readerSlot);
  ~OsFile();
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;

  // Opens `name` with the file layer's `layerMode`; the cipher is built from
  // a non-empty `owner`. Returns the code of the layer's answer (0 on success).
  int open(const std::string& name, std::uint32_t layerMode, std::string_view owner);
  bool isOpen() const { return file_ != nullptr; }

  // REQUIRES: length % 64 == 0. Returns the bytes read (0 without a handle).
  std::size_t read(std::uint64_t offset, void* buffer, std::size_t length);
  // A read that must return the whole length.
  void readExact(std::uint64_t offset, void* buffer, std::size_t length);
  // REQUIRES: length % 64 == 0. The buffer is left as it was given.
  void write(std::uint64_t offset, void* buffer, std::size_t length);
  // Forces the written data to the disk; a failure is kept like a write's.
  void flush();
  void truncateAt(std::uint64_t size);
  // Current size of the file, or -1 without a handle or on failure.
  std::int64_t size();
  // Whether `name` still names the open file (yes without a handle).
  bool isNamed(const std::string& name);
  // REQUIRES: end <= ahead, and nothing of meaning lies at or beyond `end`.
  // A file shorter than `held` (the data it must already hold) is never
  // padded. When writes up to `end` would grow the file, writes zeros (never
  // enciphered) from its old end up to `ahead`, so that the writes after it
  // find their blocks in place. The space is only a reservation: a failure (a
  // full disk) cuts the file back to its old size and touches neither
  // `writeError` nor the last recorded system error. Returns true when the
  // file now reaches `ahead`.
  bool padAhead(std::uint64_t held, std::uint64_t end, std::uint64_t ahead);

  // `numberPlusOne` is a lock number + 1, or 0 for the writer or reader lock.
  // With `wait`, a lock held elsewhere is tried again until `lockWait` has
  // passed; then 33, as without it.
  int lock(std::uint32_t numberPlusOne, bool reader, bool wait);
  // How long a waiting lock tries (30 s unless set).
  static void setLockWait(std::chrono::milliseconds wait);
  static std::chrono::milliseconds lockWait();
  // Called once in each wait for a lock that lasts a second or more (the
  // command line says then that another process is writing); empty: none.
  static void setLockWaitNotice(std::function<void()> notice);
  void unlock(std::uint32_t numberPlusOne, bool reader);

  void close();
  // Closes the handle if open and deletes `name`; 0 or the code of the layer's answer.
  int remove(const std::string& name);

  // The error of the first failed write, after the joined writes are handed on.
  int writeError();
  // Hands the joined writes on (under the old error), then forgets the error.
  void clearWriteError();
  std::uint32_t readerSlot() const { return readerSlot_; }
  // Flushes issued through this file since it was created.
  std::uint64_t flushCount() const { return flushCount_; }

 private:
  // Hands the joined writes to the file as one write.
  void writePending();

  // The name it was opened by, for the reports of a damaged or unreadable file.
  std::string name_;
  std::unique_ptr<platform::File> file_;
  std::optional<OwnerCipher> cipher_;
  // The joined writes, already enciphered, and where they start.
  std::vector<std::uint8_t> pending_;
  std::uint64_t pendingOffset_ = 0;
  int writeError_ = 0;
  std::uint32_t readerSlot_ = 0;
  std::uint64_t flushCount_ = 0;
};

}  // namespace vellico::store
