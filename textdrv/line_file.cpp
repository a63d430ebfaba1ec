#include "textdrv/line_file.h"

#include <algorithm>
#include <cstring>

#include "runtime/error_codes.h"

namespace vellico::textdrv {
namespace {

using platform::errorCodeOf;
using platform::FileError;

// The file layer's lock and sharing refusals, in the driver's numbers.
int lockError(FileError error) {
  return error == FileError::kLockViolation || error == FileError::kSharingViolation
             ? ErrorCode::kFileAlreadyLocked
             : errorCodeOf(error);
}

}  // namespace

LineFile::LineFile(std::string blankRecord) : blankRecord_(std::move(blankRecord)) {}

LineFile::~LineFile() {
  if (isOpen()) close();
}

int LineFile::open(const std::string& path, std::uint32_t mode, std::string_view options) {
  FileError error = FileError::kNone;
  std::unique_ptr<platform::File> file = platform::FileSystem::current().open(path, mode, &error);
  if (!file) {
    if (error == FileError::kSharingViolation || error == FileError::kNone)
      return ErrorCode::kAccessDenied;
    return errorCodeOf(error);
  }
  std::int64_t size = file->size(&error);
  if (size < 0) return error != FileError::kNone ? errorCodeOf(error) : ErrorCode::kAccessDenied;

  file_ = std::move(file);
  fileSize_ = static_cast<std::uint64_t>(size);
  settings_ = LineSettings::forOpen(mode, recordLength());
  applyLineOptions(settings_, options, recordLength());
  window_.resize(settings_.bufferSize);
  nextPosition_ = 0;
  hasCurrent_ = false;
  std::uint32_t access = mode & platform::OpenMode::kAccessMask;
  readOnly_ = access == 0;
  writable_ = access != 0;
  shared_ = ((mode >> 4) & 15) == 4;
  exclusive_ = (mode & 0x30) != 0;
  written_ = false;
  lockCount_ = 0;
  return 0;
}

int LineFile::close() {
  int error = 0;
  if (lockCount_ > 0) file_->unlock(kFileLockOffset, 1);
  if (written_) error = errorCodeOf(file_->flush());
  file_.reset();
  lockCount_ = 0;
  nextPosition_ = 0;
  hasCurrent_ = false;
  written_ = false;
  return error;
}

void LineFile::setSequence(std::uint32_t position) {
  nextPosition_ = position == 0 ? 1 : position;
}

int LineFile::refreshSize() {
  if (!shared_ || settings_.quickScan) return 0;
  // Another program may append or rewrite lines: trust neither size nor buffer.
  FileError error = FileError::kNone;
  std::int64_t size = file_->size(&error);
  if (size < 0) return error != FileError::kNone ? errorCodeOf(error) : ErrorCode::kAccessDenied;
  fileSize_ = static_cast<std::uint64_t>(size);
  window_.invalidate();
  return 0;
}

int LineFile::readAt(std::uint64_t offset, char* record) {
  // Cleared first, so that a Put after a failed read is refused.
  hasCurrent_ = false;
  if (int error = refreshSize()) return error;
  if (offset >= fileSize_) return ErrorCode::kRecordNotAvailable;
  // A line shorter than the record leaves the rest as in the cleared record, not as the previous
  // line left it.
  std::memcpy(record, blankRecord_.data(), blankRecord_.size());
  LineRead line = readLine(*file_, window_, offset, fileSize_, settings_, record, recordLength());
  if (line.error != 0) return line.error;
  currentStart_ = offset;
  currentLength_ = line.consumed;
  hasCurrent_ = true;
  return 0;
}

int LineFile::next(char* record) {
  int error = readAt(nextPosition_ - 1, record);
  // A line at offset 0 that took 12 bytes makes this 13, which the next call reads at offset 12.
  if (error == 0) nextPosition_ = currentStart_ + currentLength_ + 1;
  return error;
}

// Leaves nextPosition_ alone, so a get between two calls of next does not disturb the sequence.
int LineFile::get(std::uint32_t position, char* record) {
  if (position == 0) {
    hasCurrent_ = false;
    return ErrorCode::kRecordNotAvailable;
  }
  return readAt(position - 1ull, record);
}

int LineFile::atEnd(bool& end) {
  if (int error = refreshSize()) return error;
  std::uint64_t offset = nextPosition_ - 1;
  end = true;
  if (offset >= fileSize_) return 0;
  unsigned char byte = 0;
  platform::IoResult read = file_->read(offset, &byte, 1);
  if (read.error != FileError::kNone) return errorCodeOf(read.error);
  end = read.bytes == 0 || byte == kCtrlZ;
  return 0;
}

int LineFile::writeLine(const char* record, bool atEnd) {
  if (readOnly_) return ErrorCode::kAccessDenied;
  bool tookLock = false;
  if (shared_ && lockCount_ == 0) {
    if (file_->lock(kFileLockOffset, 1, false) != FileError::kNone) return ErrorCode::kAccessDenied;
    tookLock = true;
  }
  int error = 0;
  if (shared_) {
    // Append at the real end, not over lines another program added meanwhile.
    FileError sizeError = FileError::kNone;
    std::int64_t size = file_->size(&sizeError);
    if (size >= 0) fileSize_ = static_cast<std::uint64_t>(size);
    error = errorCodeOf(sizeError);
  }
  if (error == 0) {
    std::size_t length = recordLength();
    if (settings_.clip) {
      while (length > 0 && record[length - 1] == ' ') --length;
    }
    std::string line(record, length);
    line += settings_.endOfRecord;
    std::uint64_t at = atEnd ? fileSize_ : currentStart_;

    // What the write covers of the old file, to put back if the write fails.
    std::string before;
    if (at < fileSize_) {
      before.resize(static_cast<std::size_t>(std::min<std::uint64_t>(line.size(), fileSize_ - at)));
      platform::IoResult saved = file_->read(at, before.data(), before.size());
      error = errorCodeOf(saved.error);
      before.resize(saved.bytes);
    }
    if (error == 0) {
      platform::IoResult wrote = file_->write(at, line.data(), line.size());
      window_.invalidate();
      if (wrote.error != FileError::kNone || wrote.bytes != line.size()) {
        error =
            wrote.error != FileError::kNone ? errorCodeOf(wrote.error) : ErrorCode::kAccessDenied;
        file_->write(at, before.data(), before.size());
        file_->truncate(fileSize_);
      } else {
        currentStart_ = at;
        currentLength_ = line.size();
        hasCurrent_ = true;
        fileSize_ = std::max<std::uint64_t>(fileSize_, at + line.size());
        written_ = true;
      }
    }
  }
  if (tookLock) file_->unlock(kFileLockOffset, 1);
  return error;
}

int LineFile::append(const char* record) {
  return writeLine(record, true);
}

int LineFile::put(const char* record) {
  return writeLine(record, false);
}

int LineFile::empty() {
  if (readOnly_) return ErrorCode::kAccessDenied;
  int error = errorCodeOf(file_->truncate(0));
  window_.invalidate();
  if (error != 0) return error;
  fileSize_ = 0;
  hasCurrent_ = false;
  written_ = true;
  return 0;
}

int LineFile::lock(bool wait) {
  if (lockCount_ > 0) {
    ++lockCount_;
    return 0;
  }
  if (const FileError error = file_->lock(kFileLockOffset, 1, wait); error != FileError::kNone) {
    return lockError(error);
  }
  lockCount_ = 1;
  return 0;
}

int LineFile::unlock() {
  if (--lockCount_ > 0) return 0;
  return errorCodeOf(file_->unlock(kFileLockOffset, 1));
}

std::uint64_t LineFile::bytes() {
  if (hasCurrent_) return currentLength_;
  refreshSize();  // a failure keeps the size known so far
  return fileSize_;
}

bool LineFile::send(std::string_view item, std::string* answer) {
  std::uint32_t bufferBefore = settings_.bufferSize;
  // A changed setting holds until the next open, which builds the settings anew.
  bool known = applyLineOption(settings_, item, recordLength(), answer);
  if (settings_.bufferSize != bufferBefore) window_.resize(settings_.bufferSize);
  return known;
}

}  // namespace vellico::textdrv
