// The file layer under the table store and the text driver.
//
// Everything that reaches the disk goes through `FileSystem` and `File`, so
// tests can put a fault-injecting layer in their place. The standard layer
// is POSIX: open (O_CLOEXEC), pread/pwrite, ftruncate, fdatasync, unlink,
// and open-file-description locks, never classic process locks.
//
// Errors are `FileError` values, numbered as the store reports them
// (errorCodeOf): 0 success, 2 file not found, 3 path not found, 4 too many
// open files, 5 access denied, 32 sharing violation, 33 region locked by
// another opener, 112 disk full, and others passed on as the system's error
// mapped into that numbering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vellico::platform {

// The runtime's open mode: access in bits 0-1, sharing in bits 4-6, create in bit 8.
namespace OpenMode {
inline constexpr std::uint32_t kAccessMask = 0x03;
inline constexpr std::uint32_t kRead = 0x00;
inline constexpr std::uint32_t kWrite = 0x01;
inline constexpr std::uint32_t kReadWrite = 0x02;
inline constexpr std::uint32_t kSharingMask = 0x70;
inline constexpr std::uint32_t kCompatible = 0x00;
inline constexpr std::uint32_t kDenyAll = 0x10;
inline constexpr std::uint32_t kDenyWrite = 0x20;
inline constexpr std::uint32_t kDenyRead = 0x30;
inline constexpr std::uint32_t kDenyNone = 0x40;
inline constexpr std::uint32_t kCreate = 0x100;
}  // namespace OpenMode

// What the file layer answers. A type of its own, so that its numbers are
// never compared with the store's error codes, which reuse some of them
// with other meanings (33 is a lock violation here, "record not available"
// there); errorCodeOf() is where an answer becomes a code the store posts.
enum class FileError : int {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kInvalidAccess = 12,
  kNotSameDevice = 17,
  kSharingViolation = 32,
  kLockViolation = 33,
  kFileExists = 80,
  kInvalidParameter = 87,
  kDiskFull = 112,
  kDirectoryNotEmpty = 145,
  kNotLocked = 158,
  kNameTooLong = 206,
  kFileTooLarge = 223,
  kDeviceError = 1117,
};

// The number the store posts for a file layer's answer: the same value, so
// that the messages of 2 to 5, 32 and 33 are the system's own.
constexpr int errorCodeOf(FileError error) {
  return static_cast<int>(error);
}

// Result of a read or write: bytes transferred and the error, if any.
struct IoResult {
  std::size_t bytes = 0;
  FileError error = FileError::kNone;
};

// One open file. Locks belong to this open file and are not re-entrant:
// locking a range already held through the same File fails with
// kLockViolation, and two Files on one path conflict like two processes.
class File {
 public:
  virtual ~File() = default;
  virtual IoResult read(std::uint64_t offset, void* buffer, std::size_t length) = 0;
  virtual IoResult write(std::uint64_t offset, const void* buffer, std::size_t length) = 0;
  // Forces written data to the disk (fdatasync).
  virtual FileError flush() = 0;
  virtual FileError truncate(std::uint64_t size) = 0;
  // Current size of the file in bytes, or -1 with `error` set.
  virtual std::int64_t size(FileError* error = nullptr) = 0;
  // Exclusive lock of a byte range; with `wait`, blocks until granted.
  virtual FileError lock(std::uint64_t offset, std::uint64_t length, bool wait) = 0;
  virtual FileError unlock(std::uint64_t offset, std::uint64_t length) = 0;
  // Whether another opener holds a lock on part of the range; nothing is
  // locked. A layer that cannot tell answers no.
  virtual bool lockedElsewhere(std::uint64_t offset, std::uint64_t length) {
    (void)offset;
    (void)length;
    return false;
  }
  // Whether `path` still names this open file: no once the file has been
  // deleted or another file has taken the name. A layer that cannot tell
  // answers yes.
  virtual bool isNamed(const std::string& path) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens `path` with the access and sharing of `mode` (and creates it with
  // OpenMode::kCreate). Sharing is enforced between all openers, in any
  // process; a mode that another opener denies fails with
  // kSharingViolation.
  virtual std::unique_ptr<File> open(const std::string& path, std::uint32_t mode,
                                     FileError* error) = 0;
  virtual FileError remove(const std::string& path) = 0;
  virtual FileError rename(const std::string& from, const std::string& to) = 0;
  virtual bool exists(const std::string& path) = 0;

  // The layer in use; tests may replace it. Never null.
  static FileSystem& current();
  // Installs `layer` (not owned) or, with nullptr, the standard POSIX layer.
  static void install(FileSystem* layer);
};

}  // namespace vellico::platform
