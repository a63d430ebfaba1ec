#include "store/file/store_file.h"

#include <algorithm>

#include "runtime/error_codes.h"
#include "store/file/commit_log.h"
#include "store/file/transaction.h"
#include "store/internal_error.h"
#include "store/page/page_image.h"

namespace vellico::store {
namespace {

// Padding ahead of the commits. Each commit writes its log right behind the
// data end, and the data grows a little with most inserts, so without it
// many commits would grow the file. A commit that would grow it pads it
// beyond its own writes instead: by at least 64 KiB, a sixteenth of the
// file, at most 1 MiB, up to a whole 4 KiB block. Files whose commits end
// below 16 KiB are never padded, so small files keep their exact sizes (a
// new file's first commit leaves 1280 bytes). Table Close still cuts the
// file back to its data end.
constexpr std::uint64_t kPaddedFrom = 16 * 1024;
constexpr std::uint64_t kLeastPad = 64 * 1024;
constexpr std::uint64_t kMostPad = 1024 * 1024;
constexpr std::uint64_t kPadBlock = 4096;

std::uint32_t layerModeFor(std::uint32_t mode, bool othersMayWrite) {
  namespace M = platform::OpenMode;
  if ((mode & StoreMode::kCreate) != 0) return M::kReadWrite | M::kDenyAll | M::kCreate;
  // Write-only access still opens the file for reading too: every operation
  // reads the header and the pages it changes, so a write-only handle would
  // end the program at its first read.
  const std::uint32_t access = (mode & StoreMode::kAccessMask) == 0 ? M::kRead : M::kReadWrite;
  return access | (othersMayWrite ? M::kDenyNone : M::kDenyAll);
}

}  // namespace

StoreFile::StoreFile() : cache_(*this), slots_(static_cast<SlotHost&>(*this)) {}

StoreFile::StoreFile(std::uint32_t readerSlot)
    : osFile_(readerSlot), cache_(*this), slots_(static_cast<SlotHost&>(*this)) {}

StoreFile::~StoreFile() {
  if (isOpen_) close();
  if (listed_ && transaction_ != nullptr) transaction_->forgetFile(*this);
  cache_.dropAll();
}

int StoreFile::open(const std::string& name, std::uint32_t mode, std::string_view owner) {
  if (isOpen_) close();
  resetToClosed();
  name_ = name;
  readerMode_ = (mode & StoreMode::kAccessMask) == StoreMode::kRead;
  othersMayWrite_ = (mode & 0x30) == 0;
  denyWriteMode_ = (mode & StoreMode::kSharingMask) == StoreMode::kDenyWrite;

  int error = osFile_.open(name, layerModeFor(mode, othersMayWrite_), owner);
  if (error == platform::errorCodeOf(platform::FileError::kSharingViolation)) {
    error = ErrorCode::kAccessDenied;
  }
  if (error != 0) return error;
  if (!checkHeader() || !holdsItsData()) {
    releaseOperationLock();
    osFile_.close();
    resetToClosed();
    return headerError_;
  }
  isOpen_ = true;
  // The open is an operation of its own: no lock outlives it.
  endOperation();
  return 0;
}

bool StoreFile::holdsItsData() {
  // A file shorter than its blocks is damage: the first commit would put its
  // log at the far data end, and a damaged bound can lie gigabytes out.
  if (!headerOnDisk_) return true;
  const std::int64_t size = osFile_.size();
  if (size >= 0 && header_.dataEnd() <= static_cast<std::uint64_t>(size)) return true;
  headerError_ = ErrorCode::kInvalidDataFile;
  return false;
}

void StoreFile::resetToClosed() {
  cache_.dropAll();
  logMap_.clear();
  header_ = FileHeader{};
  committedHeader_ = FileHeader{};
  isOpen_ = false;
  changed_ = false;
  operationLocked_ = false;
  holdsOperationLock_ = false;
  nextTempPage_ = 0;
  unfinishedLogError_ = 0;
  pendingSeen_ = false;
  headerOnDisk_ = false;
  lastGoodKnown_ = false;
  osFile_.clearWriteError();
}

int StoreFile::close() {
  const int error = endOperation();
  if (listed_ && transaction_ != nullptr) transaction_->forgetFile(*this);
  osFile_.close();
  resetToClosed();
  return error;
}

void StoreFile::beginWriting() {
  if (readerMode_) endOperation();
  readerMode_ = false;
}

void StoreFile::endWriting() {
  endOperation();
  readerMode_ = true;
}

int StoreFile::endOperation() {
  const int error = CommitLog::commit(*this);
  if (operationLocked_) {
    operationLocked_ = false;
    releaseOperationLock();
  }
  return error;
}

void StoreFile::releaseOperationLock() {
  if (!holdsOperationLock_) return;
  holdsOperationLock_ = false;
  osFile_.unlock(0, lockedAsReader_);
}

std::uint64_t StoreFile::commitWriteEnd() const {
  // Pages beyond the old data lie below the log's start; the others go into it.
  std::uint64_t end = header_.logStart;
  for (const CachedPage* page : cache_.changedPages()) {
    if (static_cast<std::uint64_t>(pageOffset(page->pageNumber)) >= commitDataEnd_) continue;
    end += page->image.empty()
               ? static_cast<std::uint64_t>(slots_.classOf(page->pageNumber)) * kSlotUnit
               : page->image.size();
  }
  return end + kHeaderSize;
}

void StoreFile::padAheadOfCommit() {
  const std::uint64_t end = commitWriteEnd();
  if (end < kPaddedFrom) return;
  const std::uint64_t step = std::clamp(end / 16, kLeastPad, kMostPad);
  const std::uint64_t ahead = (end + step + kPadBlock - 1) / kPadBlock * kPadBlock;
  // A failed pad is no failed commit: the commit's own writes decide. Only a
  // file that holds its committed data is padded.
  osFile_.padAhead(commitDataEnd_, end, ahead);
}

void StoreFile::dropPages() {
  cache_.dropAll();
  logMap_.clear();
  parentEntries_.clear();  // they point into the pages just freed
}

bool StoreFile::checkHeader() {
  if (operationLocked_ && header_.known()) return true;
  if (!operationLocked_ && othersMayWrite_) {
    headerError_ = osFile_.lock(0, readerMode_, true);
    // Held past the wait: another process holds the file (and may have stopped).
    if (headerError_ == platform::errorCodeOf(platform::FileError::kLockViolation)) {
      headerError_ = ErrorCode::kFileAlreadyLocked;
    }
    if (headerError_ != 0) return false;
    holdsOperationLock_ = true;
    lockedAsReader_ = readerMode_;
  }
  operationLocked_ = true;
  // A log this opening could not finish is tried again at every operation.
  const bool retryLog = unfinishedLogError_ != 0;
  if (!othersMayWrite_ && header_.known() && !retryLog) return true;

  FileHeader::Bytes bytes{};
  const std::size_t got = osFile_.read(0, bytes.data(), bytes.size());
  headerOnDisk_ = got != 0;
  // The same bytes as last time decode the same and passed the same checks:
  // while no one commits, that is every operation's header.
  const bool sameAsLast = got == bytes.size() && lastGoodKnown_ && bytes == lastGoodBytes_;
  FileHeader fresh;
  if (!sameAsLast && got != 0) {
    if (got != bytes.size() || headerMagic(bytes.data()) != kFileMagic) {
      headerError_ = ErrorCode::kInvalidDataFile;
      return false;
    }
    fresh = FileHeader::decode(bytes.data());
    // Bounds no commit can have written would run the slot arithmetic out
    // of range at the next commit. With a log pending, the header in the
    // log holds the bounds, and the one here may be torn by the crash.
    if (!fresh.logPending() && !fresh.blocksSound()) {
      headerError_ = ErrorCode::kInvalidDataFile;
      return false;
    }
    lastGoodBytes_ = bytes;
    lastGoodHeader_ = fresh;
    lastGoodKnown_ = true;
  } else if (got == 0) {
    fresh = FileHeader::newFile();  // zero bytes: a new, empty file
  }
  const FileHeader& disk = sameAsLast ? lastGoodHeader_ : fresh;
  // A pending log keeps the old changeCount in the header at 0, so a copy
  // that is up to date does not show it; a writer that died after writing
  // some pages home would otherwise be read half old, half new. A log read
  // through as a reader is still to be finished once this opening writes:
  // the committed pages are only in it, and a new log would go over it.
  const bool unseenLog =
      disk.logPending() &&
      (!readerMode_ || !(pendingSeen_ && disk.logStart == seenLogStart_ &&
                         disk.logEnd == seenLogEnd_ && disk.changeCount == seenChangeCount_));
  // A log read through that the disk no longer shows (a writer finished it,
  // and may have cut it off) must not be read again, whatever the change
  // count says: the pages are at their homes now.
  const bool mappedLogGone =
      !logMap_.empty() &&
      !(disk.logPending() && disk.logStart == seenLogStart_ && disk.logEnd == seenLogEnd_);
  if (header_.known() && disk.changeCount <= header_.changeCount && !retryLog && !unseenLog &&
      !mappedLogGone) {
    return true;
  }

  // Another process committed, or the copy was forgotten.
  dropPages();
  pendingSeen_ = disk.logPending();
  seenLogStart_ = disk.logStart;
  seenLogEnd_ = disk.logEnd;
  seenChangeCount_ = disk.changeCount;
  header_ = disk;
  unfinishedLogError_ = 0;
  if (header_.logPending()) {
    headerError_ = CommitLog::checkPendingLog(*this);
    if (headerError_ != 0) return false;
  }
  committedHeader_ = header_;
  return true;
}

void StoreFile::headerCheckFailed(int line) {
  if (headerError_ == ErrorCode::kFileAlreadyLocked) heldDataFile(name_, line);
  if (headerError_ == ErrorCode::kInvalidDataFile) damagedDataFile(name_, line);
  internalError(line);
}

std::array<std::uint8_t, 4> StoreFile::nextRecordNumber() {
  if (readerMode_) internalError(InternalCheck::kRecordNumberInReaderMode);
  if (!checkHeader()) headerCheckFailed(InternalCheck::kHeaderFailedOnRecordNumber);
  changed_ = true;
  std::array<std::uint8_t, 4>& number = header_.lastRecordNumber;
  for (std::size_t i = number.size(); i-- > 0;) {
    if (++number[i] != 0) break;
  }
  if (number[0] >= 0xFE) internalError(InternalCheck::kRecordNumbersExhausted);
  return number;
}

void StoreFile::setRecordNumber(const std::array<std::uint8_t, 4>& number) {
  header_.lastRecordNumber = number;
}

int StoreFile::lockNumber(std::uint32_t n) {
  return osFile_.lock(n + 1, false, false);
}

void StoreFile::unlockNumber(std::uint32_t n) {
  osFile_.unlock(n + 1, false);
}

void StoreFile::truncate() {
  if (!checkHeader()) headerCheckFailed(InternalCheck::kHeaderFailedBeforeTruncate);
  // A pending log this opening reads through, or could not finish, lies
  // beyond the data end and is all that holds the committed state.
  if (unfinishedLogError_ != 0 || !logMap_.empty() || endingAfterReport()) return;
  osFile_.truncateAt(header_.dataEnd());
}

int StoreFile::removeFile() {
  changed_ = false;
  releaseOperationLock();
  const int error = osFile_.remove(name_);
  resetToClosed();
  return error;
}

void StoreFile::discardChanges() {
  if (!changed_) return;
  changed_ = false;
  header_.magic = 0;  // the next header check reads the disk again
  dropPages();
}

CachedPage* StoreFile::fetchPage(std::int32_t pageNumber) {
  CachedPage& page = cache_.access(pageNumber);
  if (page.recordsLoaded) return &page;
  if (pageNumber < 0) {
    // A page created since the last commit never leaves the cache; this is a
    // new root about to be built.
    page.recordsLoaded = true;
    return &page;
  }
  // What the page's bytes fail to decode to is this file's damage.
  const DecodingFile decoding(name_);
  const int cls = slots_.classOf(pageNumber);
  if (cls == 0) internalError(InternalCheck::kSlotSizeMismatch);
  std::uint64_t offset = static_cast<std::uint64_t>(pageOffset(pageNumber));
  if (auto logged = logMap_.find(static_cast<std::uint32_t>(offset)); logged != logMap_.end()) {
    offset = logged->second;
  }
  std::vector<std::uint8_t> slot(static_cast<std::size_t>(cls) * kSlotUnit);
  osFile_.readExact(offset, slot.data(), slot.size());
  loadPageImage(page, slot, packableKey_);
  std::size_t bytes = sizeof(CachedPage);
  page.records.forEach([&](const RecordNode& record) { bytes += record.blockBytes(); });
  cache_.noteLoaded(page, bytes);
  return &page;
}

CachedPage* StoreFile::newPage(std::uint8_t level) {
  CachedPage& page = cache_.access(takeTemporaryPage());
  page.level = level;
  page.recordsLoaded = true;
  return &page;
}

void StoreFile::markPageChanged(CachedPage& page) {
  cache_.markChanged(page);
}

void StoreFile::freePage(CachedPage& page) {
  const std::int32_t number = page.pageNumber;
  // Out of the cache first: freeing the slot may move another page onto its number.
  cache_.drop(page);
  slots_.freeSlot(number);
}

void StoreFile::beginRelocation() {
  relocating_ = true;
  parentEntries_.clear();
}

void StoreFile::endRelocation() {
  relocating_ = false;
  parentEntries_.clear();
}

void StoreFile::movePage(std::int32_t from, std::int32_t to) {
  if (from == to) return;
  CachedPage& page = *fetchPage(from);
  cache_.markChanged(page);
  cache_.rename(page, to);
  if (header_.rootPage == from) {
    header_.rootPage = to;
    return;
  }
  if (relocating_) {
    const auto known = parentEntries_.find(&page);
    if (known != parentEntries_.end() && known->second.entry->child == from) {
      known->second.entry->child = to;
      cache_.markChanged(*known->second.parent);
      return;
    }
  }
  const RecordNode* first = page.records.first();
  if (first == nullptr) internalError(InternalCheck::kMovingEmptyPage);
  std::span<const std::uint8_t> key = first->key();
  CachedPage* parent = fetchPage(header_.rootPage);
  for (;;) {
    if (parent->level == 0) internalError(InternalCheck::kMovedPageNotReferenced);
    RecordNode* entry = parent->records.floor(key);
    if (entry == nullptr) internalError(InternalCheck::kMovedPageNotReferenced);
    if (entry->child == from) {
      entry->child = to;
      cache_.markChanged(*parent);
      if (relocating_) parentEntries_[&page] = {parent, entry};
      return;
    }
    CachedPage* child = fetchPage(entry->child);
    // Levels step down by one; anything else is a damaged tree, not a path.
    if (child->level + 1 != parent->level) internalError(InternalCheck::kMovedPageNotReferenced);
    parent = child;
  }
}

}  // namespace vellico::store
