// One open text file seen as a table of lines: its state and operations.
//
// State, per open declaration:
//   file size        bytes; taken at open, kept up to date by writes and, for
//                    shared files without quick scan, re-read before reads
//   next position    1-based offset of the next sequential read; 0 = no sequence
//   current record   0-based start and the file bytes the line occupies
//   flags            open, sequence set, current, writable, exclusive,
//                    read-only, shared; the nesting count of the file lock
//
// Errors are the driver's numbers: 5 access denied, 32 file locked,
// 33 record not available, or what the file layer reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "textdrv/line_reader.h"
#include "textdrv/line_settings.h"

namespace vellico::textdrv {

// Where the driver's file lock lives: one byte far beyond any text and apart
// from the bytes the file layer uses to enforce sharing.
inline constexpr std::uint64_t kFileLockOffset = 0x80001000ull;

class LineFile {
 public:
  // `blankRecord` is the cleared record image (text fields blank, others
  // zero) that every read starts from; its size is the record length.
  // REQUIRES: blankRecord is not empty.
  explicit LineFile(std::string blankRecord);
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Opens `path` with `mode` and applies the option list. Returns 0 or the
  // error; a sharing conflict is reported as 5.
  int open(const std::string& path, std::uint32_t mode, std::string_view options);
  // Forces written lines to the disk and closes. Returns 0 or the flush error.
  int close();

  // Starts a sequence at 1-based position `position` (0 means 1).
  void setSequence(std::uint32_t position);
  // Reads the line at the next position into `record` and moves past it.
  int next(char* record);
  // Reads the line that starts at 1-based `position`; the sequence stays.
  int get(std::uint32_t position, char* record);
  // Whether the next position is at or past the end or at a Ctrl-Z.
  int atEnd(bool& end);

  // Writes `record` as a new line at the end of the file.
  int append(const char* record);
  // Writes `record` as a line over the current record's place.
  // REQUIRES: hasCurrent().
  int put(const char* record);
  // Cuts the file to length 0.
  int empty();

  // The file lock, counted. `wait` blocks until the lock is granted.
  int lock(bool wait);
  // REQUIRES: lockCount() > 0.
  int unlock();

  // The current record's length when a record is current, else the size.
  std::uint64_t bytes();
  // 1-based start of the current record. REQUIRES: hasCurrent().
  std::uint32_t pointer() const { return static_cast<std::uint32_t>(currentStart_ + 1); }

  // Applies one option item through the driver's send, answering the value before.
  bool send(std::string_view item, std::string* answer);

  bool isOpen() const { return file_ != nullptr; }
  bool sequenceSet() const { return nextPosition_ != 0; }
  bool hasCurrent() const { return hasCurrent_; }
  bool writable() const { return writable_; }
  // Opened with deny-write or deny-all, or holding the file lock.
  bool exclusive() const { return exclusive_ || lockCount_ > 0; }
  bool readOnly() const { return readOnly_; }
  bool shared() const { return shared_; }
  int lockCount() const { return lockCount_; }
  std::uint64_t fileSize() const { return fileSize_; }
  std::uint64_t nextPosition() const { return nextPosition_; }
  std::uint64_t currentLength() const { return currentLength_; }
  const LineSettings& settings() const { return settings_; }
  std::uint32_t recordLength() const { return static_cast<std::uint32_t>(blankRecord_.size()); }

 private:
  int readAt(std::uint64_t offset, char* record);
  int refreshSize();
  int writeLine(const char* record, bool atEnd);

  std::string blankRecord_;
  std::unique_ptr<platform::File> file_;
  LineSettings settings_;
  ReadWindow window_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t nextPosition_ = 0;
  std::uint64_t currentStart_ = 0;
  std::uint64_t currentLength_ = 0;
  bool hasCurrent_ = false;
  bool writable_ = false;
  bool exclusive_ = false;
  bool readOnly_ = false;
  bool shared_ = false;
  bool written_ = false;
  int lockCount_ = 0;
};

}  // namespace vellico::textdrv
