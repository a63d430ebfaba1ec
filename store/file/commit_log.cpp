#include "store/file/commit_log.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/byte_order.h"
#include "runtime/error_codes.h"
#include "store/file/store_file.h"
#include "store/file/transaction.h"
#include "store/internal_error.h"
#include "store/page/page_image.h"

namespace vellico::store {
namespace {

std::chrono::milliseconds controlWait{5000};

std::uint32_t slotOf(std::uint32_t storedLength) {
  return (storedLength + kSlotUnit - 1) / kSlotUnit * kSlotUnit;
}

// The images of the pending log, in log order. A log that does not walk to
// its end in whole images is unreadable.
using LoggedImage = CommitLog::LoggedImage;

std::vector<LoggedImage> walkLog(OsFile& os, const std::string& name, const FileHeader& header) {
  const DecodingFile decoding(name);
  std::vector<LoggedImage> images;
  std::uint8_t start[kHeaderSize];
  for (std::uint32_t at = header.logStart; at < header.logEnd;) {
    os.readExact(at, start, sizeof start);
    const std::uint32_t slot = slotOf(runtime::loadLittle16(start + 4));
    if (slot == 0 || slot > header.logEnd - at) internalError(InternalCheck::kShortRead);
    images.push_back({runtime::loadLittle32(start), at, slot});
    at += slot;
  }
  return images;
}

void writeHeader(OsFile& os, const FileHeader& header, std::uint64_t offset) {
  FileHeader::Bytes bytes = header.encoded();
  os.write(offset, bytes.data(), bytes.size());
}

// Every logged image has a home a commit can have written: the header's
// own 512 bytes at 0, or whole slots of the committed blocks. The redo
// writes each at its home, so a damaged one would land anywhere.
bool homesFit(const std::vector<LoggedImage>& images, const FileHeader& logged) {
  const std::uint64_t dataEnd = logged.dataEnd();
  for (const LoggedImage& image : images) {
    if (image.home == 0) {
      if (image.slot != kHeaderSize) return false;
      continue;
    }
    if (image.home < kHeaderSize || (image.home - kHeaderSize) % kSlotUnit != 0) return false;
    if (std::uint64_t{image.home} + image.slot > dataEnd) return false;
  }
  return true;
}

FileHeader readHeader(OsFile& os, std::uint64_t offset) {
  FileHeader::Bytes bytes{};
  os.readExact(offset, bytes.data(), bytes.size());
  return FileHeader::decode(bytes.data());
}

}  // namespace

void CommitLog::setControlFileWait(std::chrono::milliseconds wait) {
  controlWait = wait;
}
std::chrono::milliseconds CommitLog::controlFileWait() {
  return controlWait;
}

int CommitLog::commit(StoreFile& file) {
  const int error = commitPrepare(file);
  if (error != 0) return error;
  return commitFinish(file);
}

int CommitLog::commitPrepare(StoreFile& file) {
  if (!file.changed_) return 0;
  OsFile& os = file.osFile_;
  if (endingAfterReport()) {
    // The process ends on a failed check: what the operation changed so far
    // is not the change it was asked for.
    file.discardChanges();
    return ErrorCode::kAccessDenied;
  }
  if (!file.isOpen_) {
    file.discardChanges();
    return os.writeError();
  }
  if (!os.isNamed(file.name_)) {
    // The file was deleted or another took its name: what would be committed
    // here no opener of the name could ever see, and copies that open the
    // name meanwhile lock another file.
    file.discardChanges();
    return ErrorCode::kFileNotFound;
  }
  if (file.unfinishedLogError_ != 0) {
    // The disk still holds a log this opening could not finish; a new log
    // would overwrite it.
    const int error = file.unfinishedLogError_;
    file.discardChanges();
    return error;
  }
  FileHeader& header = file.header_;
  // Removals since the last commit have already shrunk the blocks in memory;
  // the old state is what the disk header describes, and the log has to go
  // beyond every page of it.
  FileHeader snapshot = file.committedHeader_;
  file.commitDataEnd_ = static_cast<std::uint32_t>(snapshot.dataEnd());
  if (file.commitDataEnd_ > kHeaderSize) {
    // A committed file never ends before its data. Shorter, something else
    // cut it under this opening; committing would write pages around holes
    // and report a change that no opener could read back.
    const std::int64_t size = os.size();
    if (size >= 0 && static_cast<std::uint64_t>(size) < file.commitDataEnd_) {
      file.discardChanges();
      return ErrorCode::kInvalidDataFile;
    }
  }
  os.clearWriteError();
  if (file.commitDataEnd_ == kHeaderSize) {
    // Nothing committed yet: the old state is an empty file, not the root
    // made in memory since, which has no slot on the disk.
    snapshot.changeCount = 0;
    snapshot.rootPage = 0;
    snapshot.logStart = snapshot.logEnd = kHeaderSize;
  }
  if (!file.headerOnDisk_) {
    // The pages go in behind the header; without a header on the disk first,
    // an interrupted commit would leave zeros where it belongs and the file
    // could never be opened again.
    writeHeader(os, snapshot, 0);
    os.flush();
    if (os.writeError() != 0) {
      const int error = os.writeError();
      file.discardChanges();
      return error;
    }
    file.headerOnDisk_ = true;
  }

  {
    // Ends the relocation however the pass is left (an internal error's
    // report may unwind through here).
    struct Relocation {
      StoreFile& file;
      explicit Relocation(StoreFile& f) : file(f) { file.beginRelocation(); }
      ~Relocation() { file.endRelocation(); }
      Relocation(const Relocation&) = delete;
      Relocation& operator=(const Relocation&) = delete;
    } relocation(file);
    for (CachedPage* page : file.cache_.changedPages()) {
      page->image = serializePage(*page);
      file.slots_.relocatePage(page->pageNumber, imageClass(page->image));
    }
    file.slots_.compactBlocks();
  }

  header.logStart = std::max(static_cast<std::uint32_t>(header.dataEnd()), file.commitDataEnd_);
  header.logEnd = header.logStart;
  header.changeCount += 1;
  file.padAheadOfCommit();

  // Pages moved or renumbered during the pass are serialized now; their
  // images keep the size of their slot.
  for (CachedPage* page : file.cache_.changedPages()) {
    if (page->image.empty()) page->image = serializePage(*page);
    completeImage(*page);
    const auto home = static_cast<std::uint64_t>(pageOffset(page->pageNumber));
    if (home < file.commitDataEnd_) {
      os.write(header.logEnd, page->image.data(), page->image.size());
      header.logEnd += static_cast<std::uint32_t>(page->image.size());
    } else {
      os.write(home, page->image.data(), page->image.size());
      file.cache_.drop(*page);
    }
  }
  const std::uint32_t headerAt = header.logEnd;
  header.logEnd += kHeaderSize;
  writeHeader(os, header, headerAt);
  if (os.writeError() == 0) os.flush();
  if (os.writeError() != 0) {
    const int error = os.writeError();
    file.discardChanges();
    return error;
  }

  FileHeader pending = snapshot;
  pending.logStart = header.logStart;
  pending.logEnd = header.logEnd;
  writeHeader(os, pending, 0);
  os.flush();
  if (os.writeError() != 0) {
    // Whether the pending header reached the disk is unknown: put the old
    // one back so the failed commit does not come true later.
    const int error = os.writeError();
    os.clearWriteError();
    // The copy may still carry the bounds of an earlier log, whose bytes
    // this commit has overwritten.
    FileHeader old = snapshot;
    old.logStart = old.logEnd = file.commitDataEnd_;
    writeHeader(os, old, 0);
    os.flush();
    file.discardChanges();
    return error;
  }
  return 0;
}

int CommitLog::commitFinish(StoreFile& file) {
  if (!file.changed_) return 0;
  OsFile& os = file.osFile_;
  if (!file.isOpen_) {
    file.discardChanges();
    return os.writeError();
  }
  if (file.denyWriteMode_) os.lock(0, false, true);
  for (CachedPage* page : file.cache_.changedPages()) {
    os.write(static_cast<std::uint64_t>(pageOffset(page->pageNumber)), page->image.data(),
             page->image.size());
    file.cache_.drop(*page);
  }
  writeHeader(os, file.header_, 0);
  closeLog(file);
  int error = os.writeError();
  std::vector<LoggedImage> images;
  if (error != 0) {
    // The log reached the disk before the commit point: finish once more
    // from it. A failed flush may have lost writes it no longer reports, so
    // every home is written and flushed again.
    os.clearWriteError();
    images = walkLog(os, file.name_, file.header_);
    redo(file, images);
    if (os.writeError() == 0) error = 0;
  }
  if (file.denyWriteMode_) os.unlock(0, false);
  file.changed_ = false;
  file.committedHeader_ = file.header_;
  file.committedHeader_.logStart = file.committedHeader_.logEnd =
      static_cast<std::uint32_t>(file.header_.dataEnd());
  if (error != 0) {
    // The disk keeps the pending log: this opening reads through it, and
    // commits nothing until a header check has finished it.
    file.dropPages();
    for (const LoggedImage& image : images) file.logMap_[image.home] = image.position;
    file.unfinishedLogError_ = error;
  }
  return error;
}

void CommitLog::redo(StoreFile& file, const std::vector<LoggedImage>& images) {
  OsFile& os = file.osFile_;
  std::vector<std::uint8_t> slot;
  for (const LoggedImage& image : images) {
    slot.resize(image.slot);
    os.readExact(image.position, slot.data(), kSlotUnit);
    if (image.slot > kSlotUnit) {
      os.readExact(image.position + kSlotUnit, slot.data() + kSlotUnit, image.slot - kSlotUnit);
    }
    os.write(image.home, slot.data(), slot.size());
  }
  closeLog(file);
}

void CommitLog::closeLog(StoreFile& file) {
  OsFile& os = file.osFile_;
  os.flush();
  FileHeader onDisk = readHeader(os, 0);
  onDisk.logStart = onDisk.logEnd = static_cast<std::uint32_t>(onDisk.dataEnd());
  writeHeader(os, onDisk, 0);
  os.flush();
}

int CommitLog::checkPendingLog(StoreFile& file) {
  OsFile& os = file.osFile_;
  const std::vector<LoggedImage> images = walkLog(os, file.name_, file.header_);
  file.logMap_.clear();
  for (const LoggedImage& image : images) file.logMap_[image.home] = image.position;
  const auto loggedHeader = file.logMap_.find(0);
  if (loggedHeader == file.logMap_.end()) damagedDataFile(file.name_, InternalCheck::kShortRead);
  file.header_ = readHeader(os, loggedHeader->second);
  if (!file.header_.known() || !file.header_.blocksSound() || !homesFit(images, file.header_)) {
    // Unknown, it would send the marker lookup's header check back here
    // without end; with impossible block bounds no slot could be worked out;
    // images with impossible homes would be redone over anything. Either way
    // the committed state is lost, so the file is refused.
    file.dropPages();
    file.header_.magic = 0;
    return ErrorCode::kInvalidDataFile;
  }

  const TransactionState state = transactionState(file);
  if (state == TransactionState::kUndecided) {
    file.dropPages();
    file.header_.magic = 0;
    return ErrorCode::kAccessDenied;
  }
  if (state == TransactionState::kOpen) {
    // Abandoned: the old state stands.
    file.dropPages();
    file.header_ = readHeader(os, 0);
    if (!file.header_.blocksSound()) {
      file.header_.magic = 0;
      return ErrorCode::kInvalidDataFile;
    }
    if (!file.readerMode_) closeLog(file);
    return 0;
  }
  // Committed. A reader reads it through the log and writes nothing.
  if (file.readerMode_) return 0;

  file.dropPages();
  if (file.denyWriteMode_) os.lock(0, false, true);
  os.clearWriteError();
  redo(file, images);
  if (file.denyWriteMode_) os.unlock(0, false);
  if (os.writeError() != 0) {
    // The homes may be half written: keep reading through the log, and let
    // no commit overwrite it until a later check finishes it.
    for (const LoggedImage& image : images) file.logMap_[image.home] = image.position;
    file.unfinishedLogError_ = os.writeError();
  }
  return 0;
}

}  // namespace vellico::store
