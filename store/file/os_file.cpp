#include "store/file/os_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/clock.h"
#include "runtime/message_pump.h"
#include "runtime/os_error.h"
#include "store/internal_error.h"

namespace vellico::store {
namespace {

constexpr bool multipleOf64(std::size_t length) {
  return length % 64 == 0;
}

// How long a wait for a lock lasts before it gives up.
std::chrono::milliseconds lockWaitLimit{30000};
// Told once per wait that has lasted this long.
constexpr std::int64_t kNoticeAfter = 1000;
std::function<void()> lockWaitNotice;

// Joined writes are handed on once they would pass this.
constexpr std::size_t kMostJoined = 256 * 1024;

struct LockRange {
  std::uint64_t offset;
  std::uint64_t length;
};

// A lock number takes precedence over the reader flag. With numberPlusOne 3 the byte is
// 0x80000403; reader slot 5 gives 0x80000005, which lies inside the writer's 1023 bytes, so
// readers exclude a writer but not readers on other slots.
LockRange lockRange(std::uint32_t numberPlusOne, bool reader, std::uint32_t readerSlot) {
  if (numberPlusOne != 0) return {kLockNumberBase + numberPlusOne, 1};
  if (reader) return {kLockBase + readerSlot, 1};
  return {kLockBase, kWriterLockLength};
}

}  // namespace

// Openings made at different moments start on different slots.
OsFile::OsFile()
    : readerSlot_(static_cast<std::uint32_t>(platform::elapsedMilliseconds() / 10 % 1024) %
                  kReaderSlots) {}

OsFile::OsFile(std::uint32_t readerSlot) : readerSlot_(readerSlot % kReaderSlots) {}

OsFile::~OsFile() {
  close();
}

int OsFile::open(const std::string& name, std::uint32_t layerMode, std::string_view owner) {
  close();
  platform::FileError error = platform::FileError::kNone;
  name_ = name;
  file_ = platform::FileSystem::current().open(name, layerMode, &error);
  if (file_ == nullptr) {
    return platform::errorCodeOf(
        error != platform::FileError::kNone ? error : platform::FileError::kAccessDenied);
  }
  if (!owner.empty()) cipher_.emplace(owner);
  return 0;
}

std::size_t OsFile::read(std::uint64_t offset, void* buffer, std::size_t length) {
  if (!multipleOf64(length)) internalError(InternalCheck::kReadNotMultipleOf64);
  if (file_ == nullptr) return 0;
  writePending();
  const platform::IoResult result = file_->read(offset, buffer, length);
  if (result.error != platform::FileError::kNone) {
    unreadableDataFile(name_, platform::errorCodeOf(result.error));
  }
  if (cipher_ && result.bytes == length) {
    cipher_->decipher(static_cast<std::uint8_t*>(buffer), length);
  }
  return result.bytes;
}

void OsFile::readExact(std::uint64_t offset, void* buffer, std::size_t length) {
  // The file ends before bytes its header or its pages point to.
  if (read(offset, buffer, length) != length) damagedDataFile(name_, InternalCheck::kShortRead);
}

void OsFile::write(std::uint64_t offset, void* buffer, std::size_t length) {
  if (!multipleOf64(length)) internalError(InternalCheck::kWriteNotMultipleOf64);
  if (file_ == nullptr || writeError_ != 0) return;
  // With 512 bytes pending at 1024, only a write at 1536 joins. The size limit is tested against a
  // run already begun, so a single larger write is still taken whole.
  if (!pending_.empty() &&
      (offset != pendingOffset_ + pending_.size() || pending_.size() + length > kMostJoined)) {
    writePending();
    if (writeError_ != 0) return;
  }
  if (pending_.empty()) pendingOffset_ = offset;
  const std::size_t at = pending_.size();
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  pending_.insert(pending_.end(), bytes, bytes + length);
  // Enciphers the copy, which leaves the caller's buffer unchanged. Units of 64 bytes are
  // enciphered independently, so joining writes does not alter the resulting bytes.
  if (cipher_) cipher_->encipher(pending_.data() + at, length);
}

void OsFile::writePending() {
  if (pending_.empty()) return;
  if (file_ != nullptr && writeError_ == 0) {
    const platform::IoResult result =
        file_->write(pendingOffset_, pending_.data(), pending_.size());
    if (result.error != platform::FileError::kNone) {
      writeError_ = platform::errorCodeOf(result.error);
    } else if (result.bytes != pending_.size()) {
      writeError_ = platform::errorCodeOf(platform::FileError::kAccessDenied);
    }
  }
  pending_.clear();
}

int OsFile::writeError() {
  writePending();
  return writeError_;
}

void OsFile::clearWriteError() {
  // Handing the run on first lets its failure be forgotten with the old error instead of surfacing
  // in the next commit.
  writePending();
  writeError_ = 0;
}

void OsFile::flush() {
  if (file_ == nullptr) return;
  writePending();
  ++flushCount_;
  const platform::FileError error = file_->flush();
  // Data that may not have reached the disk must fail the commit like a lost write.
  if (error != platform::FileError::kNone && writeError_ == 0) {
    writeError_ = platform::errorCodeOf(error);
  }
}

void OsFile::truncateAt(std::uint64_t size) {
  if (file_ == nullptr) return;
  writePending();
  const platform::FileError error = file_->truncate(size);
  if (error != platform::FileError::kNone && writeError_ == 0) {
    writeError_ = platform::errorCodeOf(error);
  }
}

std::int64_t OsFile::size() {
  if (file_ == nullptr) return -1;
  writePending();
  return file_->size();
}

bool OsFile::isNamed(const std::string& name) {
  return file_ == nullptr || file_->isNamed(name);
}

bool OsFile::padAhead(std::uint64_t held, std::uint64_t end, std::uint64_t ahead) {
  if (file_ == nullptr) return false;
  writePending();
  const std::int64_t size = file_->size();
  if (size < 0) return false;
  const auto oldSize = static_cast<std::uint64_t>(size);
  if (oldSize >= ahead) return true;
  if (oldSize >= end) return false;  // nothing would grow it
  if (oldSize < held) return false;  // damaged: its data end lies past its bytes
  static constexpr std::array<std::uint8_t, 64 * 1024> kZeros{};
  const int osError = runtime::lastOsError();
  bool written = true;
  // From the old end on: the commit's own writes below `end` need their
  // blocks as much as the later commits do, and zeros written first keep a
  // full disk from handing their room to the pad.
  for (std::uint64_t at = oldSize; at < ahead && written;) {
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(kZeros.size(), ahead - at));
    const platform::IoResult result = file_->write(at, kZeros.data(), length);
    written = result.error == platform::FileError::kNone && result.bytes == length;
    at += length;
  }
  // Zeros that did get written would only take the room the commit needs.
  if (!written) file_->truncate(oldSize);
  runtime::recordOsError(osError);
  return written;
}

void OsFile::setLockWaitNotice(std::function<void()> notice) {
  lockWaitNotice = std::move(notice);
}

void OsFile::setLockWait(std::chrono::milliseconds wait) {
  lockWaitLimit = wait;
}

std::chrono::milliseconds OsFile::lockWait() {
  return lockWaitLimit;
}

int OsFile::lock(std::uint32_t numberPlusOne, bool reader, bool wait) {
  if (numberPlusOne != 0 && reader) internalError(InternalCheck::kLockNamesBoth);
  if (file_ == nullptr) return platform::errorCodeOf(platform::FileError::kAccessDenied);
  writePending();
  if (!wait) {
    const LockRange range = lockRange(numberPlusOne, reader, readerSlot_);
    return platform::errorCodeOf(file_->lock(range.offset, range.length, false));
  }
  // A reader that finds its byte taken moves on to the next one; when the
  // next is taken too, a writer most likely holds the whole range, so it
  // waits for that. The wait is bounded: a writer that stopped (Ctrl-Z,
  // SIGSTOP) must not freeze every other copy. It pauses instead of
  // spinning, and lets the window system look at its queue meanwhile.
  //
  // Each side lets the other go first for a while. Readers come one after
  // another and a writer that only tried now and then would seldom find the
  // range free: a waiting writer holds the intent byte, and readers let it
  // go first. Writers that take turns leave the range free only for a
  // moment between commits, which a reader polling now and then seldom
  // meets: a waiting reader holds its wait byte, and a writer about to take
  // the range lets it go first, giving up its intent meanwhile. Copies that
  // know nothing of the wait bytes keep the old order, and the range itself
  // excludes readers and writers as before.
  platform::Clock& clock = platform::Clock::current();
  // The clock is read once a wait begins: most locks are free at once, and
  // every operation on a shared file takes one.
  std::int64_t deadline = 0;
  std::int64_t noticeAt = 0;
  bool waiting = false;
  const auto startWaiting = [&] {
    if (waiting) return;
    waiting = true;
    const std::int64_t now = clock.milliseconds();
    deadline = now + lockWaitLimit.count();
    noticeAt = now + kNoticeAfter;
  };
  const bool writerRange = numberPlusOne == 0 && !reader;
  const bool readerSlot = numberPlusOne == 0 && reader;
  bool intentHeld = false;
  std::optional<std::uint64_t> waitByte;  // this reader's wait byte, while held
  std::int64_t pause = 1;
  bool noticed = false;
  // While the other side is known to wait for this one's turn to end, polls
  // come quickly: its turn is one commit or one read.
  const auto waitABit = [&](bool otherSideWaits) {
    startWaiting();
    if (clock.milliseconds() >= deadline) return false;
    if (!noticed && clock.milliseconds() >= noticeAt) {
      noticed = true;
      if (lockWaitNotice) lockWaitNotice();
    }
    runtime::peekMessages();
    const std::int64_t most = otherSideWaits ? kQuickPoll : 16;
    clock.sleep(std::min(pause, most));
    pause = std::min<std::int64_t>(pause * 2, most);
    return true;
  };
  const auto announceReaderWait = [&] {
    if (waitByte) return;
    const std::uint64_t byte = kReaderWaitBase + readerSlot_;
    // Taken by another reader waiting on the same slot number: writers see a
    // reader wait all the same.
    if (file_->lock(byte, 1, false) == platform::FileError::kNone) waitByte = byte;
  };
  const auto endReaderWait = [&] {
    if (waitByte) file_->unlock(*waitByte, 1);
    waitByte.reset();
  };
  const auto readersWait = [&] { return file_->lockedElsewhere(kReaderWaitBase, kReaderSlots); };
  if (readerSlot && file_->lockedElsewhere(kWriterIntent, 1)) {
    // Only for a while: with several writers taking turns the intent byte
    // may never be free, and readers must not starve behind them.
    startWaiting();
    const std::int64_t deferUntil = clock.milliseconds() + kWriterPrecedence;
    do {
      if (!waitABit(true)) return platform::errorCodeOf(platform::FileError::kLockViolation);
    } while (clock.milliseconds() < deferUntil && file_->lockedElsewhere(kWriterIntent, 1));
  }
  // A writer defers to waiting readers for at most this long in one lock.
  std::int64_t readerTurnEnds = -1;
  const auto deferToReaders = [&] {
    if (!writerRange || !readersWait()) return false;
    startWaiting();
    if (readerTurnEnds < 0) readerTurnEnds = clock.milliseconds() + kReaderPrecedence;
    return clock.milliseconds() < readerTurnEnds;
  };
  int error = 0;
  for (std::uint32_t failures = 0;; ++failures) {
    if (deferToReaders()) {
      // Its intent would keep the waiting readers back.
      if (intentHeld) file_->unlock(kWriterIntent, 1);
      intentHeld = false;
      if (!waitABit(true)) {
        error = platform::errorCodeOf(platform::FileError::kLockViolation);
        break;
      }
      continue;
    }
    const LockRange range = lockRange(numberPlusOne, reader, readerSlot_);
    const platform::FileError result = file_->lock(range.offset, range.length, false);
    error = platform::errorCodeOf(result);
    if (result != platform::FileError::kLockViolation) break;
    if (reader && failures < 2) {
      readerSlot_ = (readerSlot_ + 1) % kReaderSlots;
      continue;
    }
    if (readerSlot) announceReaderWait();
    if (writerRange && !intentHeld) {
      intentHeld = file_->lock(kWriterIntent, 1, false) == platform::FileError::kNone;
    }
    // Writers about to take the range let an announced reader go first.
    if (!waitABit(waitByte.has_value())) break;
  }
  if (intentHeld) file_->unlock(kWriterIntent, 1);
  endReaderWait();
  return error;
}

void OsFile::unlock(std::uint32_t numberPlusOne, bool reader) {
  if (numberPlusOne != 0 && reader) internalError(InternalCheck::kUnlockNamesBoth);
  if (file_ == nullptr) return;
  // Whoever takes the range next must find every write made under it.
  writePending();
  const LockRange range = lockRange(numberPlusOne, reader, readerSlot_);
  if (file_->unlock(range.offset, range.length) != platform::FileError::kNone)
    internalError(InternalCheck::kUnlockFailed);
}

void OsFile::close() {
  // The run must go out while the handle still exists, since resetting the file would leave it
  // nowhere to go.
  writePending();
  file_.reset();
  cipher_.reset();
}

int OsFile::remove(const std::string& name) {
  close();
  return platform::errorCodeOf(platform::FileSystem::current().remove(name));
}

}  // namespace vellico::store
