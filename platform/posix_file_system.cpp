#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "runtime/os_error.h"

namespace vellico::platform {

static_assert(sizeof(off_t) == 8, "lock ranges reach beyond 2 GiB: off_t must be 64 bits");

namespace {

constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
// Bytes reserved for the sharing announcements; ordinary locks may not touch them.
constexpr std::uint64_t kReservedStart = SharingByte::kGuard;
constexpr std::uint64_t kReservedEnd = 0x80000000;
// Marks numbers that are errno values without a Windows-style counterpart.
constexpr int kUnmappedErrno = 0x20000000;

FileError fail(FileError error) {
  runtime::recordOsError(errorCodeOf(error));
  return error;
}

bool parentDirectoryExists(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;  // the current directory
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool rangesOverlap(std::uint64_t a, std::uint64_t aLength, std::uint64_t b, std::uint64_t bLength) {
  return a < b + bLength && b < a + aLength;
}

FileError setLock(int fd, short type, std::uint64_t offset, std::uint64_t length, bool wait) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(offset);
  request.l_len = static_cast<off_t>(length);
  const int command = wait ? F_OFD_SETLKW : F_OFD_SETLK;
  while (::fcntl(fd, command, &request) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES || errno == EDEADLK) return FileError::kLockViolation;
    return mapErrno(errno);
  }
  return FileError::kNone;
}

// True when an open file other than `fd`'s holds any lock on `offset`.
bool othersHold(int fd, std::uint64_t offset) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = static_cast<off_t>(offset);
  probe.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return true;  // cannot tell: assume held
  return probe.l_type != F_UNLCK;
}

bool hasReadAccess(std::uint32_t access) {
  return access == OpenMode::kRead || access == OpenMode::kReadWrite;
}
bool hasWriteAccess(std::uint32_t access) {
  return access == OpenMode::kWrite || access == OpenMode::kReadWrite;
}

// Announces the access and denials of `mode` and tests them against the other
// openers. REQUIRES: `fd` is readable (shared locks need it).
FileError claimSharing(int fd, bool writable, std::uint32_t mode) {
  const std::uint32_t access = mode & OpenMode::kAccessMask;
  const std::uint32_t sharing = mode & OpenMode::kSharingMask;
  const bool readAccess = hasReadAccess(access);
  const bool writeAccess = hasWriteAccess(access);
  const bool deniesRead = sharing == OpenMode::kDenyAll || sharing == OpenMode::kDenyRead;
  const bool deniesWrite = sharing == OpenMode::kDenyAll || sharing == OpenMode::kDenyWrite;

  // Exclusive guard where the descriptor allows it; shared otherwise (still safe).
  FileError error = setLock(fd, writable ? F_WRLCK : F_RDLCK, SharingByte::kGuard, 1, true);
  if (error != FileError::kNone) return error;

  const std::pair<bool, std::uint64_t> announcements[] = {
      {readAccess, SharingByte::kHasRead},
      {writeAccess, SharingByte::kHasWrite},
      {deniesRead, SharingByte::kDeniesRead},
      {deniesWrite, SharingByte::kDeniesWrite},
  };
  for (const auto& [wanted, byte] : announcements) {
    if (wanted && (error = setLock(fd, F_RDLCK, byte, 1, false)) != FileError::kNone) break;
  }
  if (error == FileError::kNone) {
    const bool conflict = (readAccess && othersHold(fd, SharingByte::kDeniesRead)) ||
                          (writeAccess && othersHold(fd, SharingByte::kDeniesWrite)) ||
                          (deniesRead && othersHold(fd, SharingByte::kHasRead)) ||
                          (deniesWrite && othersHold(fd, SharingByte::kHasWrite));
    if (conflict) error = FileError::kSharingViolation;
  }
  // On failure the caller closes the descriptor, which drops the announcements too.
  setLock(fd, F_UNLCK, SharingByte::kGuard, 1, false);
  return error;
}

std::string directoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a directory's entries durable. Best effort: some file systems cannot
// sync a directory, and the entry itself has been made already.
void syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
}

// open(2) without access-time updates where the file allows it. Under
// relatime the first read after each change of the file would write the
// new access time, and on a file system without a journal the next flush
// then waits for that inode write too. Only the file's owner may ask for
// this (EPERM otherwise): others open it as usual.
int openWithoutAccessTimes(const std::string& path, int flags, mode_t permissions = 0) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOATIME, permissions);
  if (fd >= 0 || errno != EPERM) return fd;
  return ::open(path.c_str(), flags | O_CLOEXEC, permissions);
}

// Opens `path` with `access`; with `create`, makes it when missing and tells
// whether it did, so that its directory entry can be made durable later.
int openDescriptor(const std::string& path, int access, bool create, bool* created) {
  int fd = openWithoutAccessTimes(path, access);
  if (fd >= 0 || errno != ENOENT || !create) return fd;
  fd = openWithoutAccessTimes(path, access | O_CREAT | O_EXCL, 0666);
  if (fd >= 0) {
    *created = true;
    return fd;
  }
  // Another opener made it in between: open theirs.
  return errno == EEXIST ? openWithoutAccessTimes(path, access) : -1;
}

}  // namespace

FileError mapErrno(int err, const std::string* path) {
  switch (err) {
    case 0:
      return FileError::kNone;
    case ENOENT:
      return path != nullptr && !parentDirectoryExists(*path) ? FileError::kPathNotFound
                                                              : FileError::kFileNotFound;
    case ENOTDIR:
      return FileError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return FileError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return FileError::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return FileError::kDiskFull;
    case EBADF:
      return FileError::kInvalidHandle;
    case ENOMEM:
      return FileError::kNotEnoughMemory;
    case EXDEV:
      return FileError::kNotSameDevice;
    case EEXIST:
      return FileError::kFileExists;
    case EINVAL:
      return FileError::kInvalidParameter;
    case ENOTEMPTY:
      return FileError::kDirectoryNotEmpty;
    case ENAMETOOLONG:
      return FileError::kNameTooLong;
    case EFBIG:
      return FileError::kFileTooLarge;
    case EIO:
      return FileError::kDeviceError;
    default:
      return static_cast<FileError>(kUnmappedErrno | err);
  }
}

PosixFile::PosixFile(int fd, std::uint32_t mode, std::string unsyncedDirectory)
    : fd_(fd),
      mode_(mode),
      // Asked once: every store operation takes a lock.
      readOnlyDescriptor_((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY),
      unsyncedDirectory_(std::move(unsyncedDirectory)) {}

PosixFile::~PosixFile() {
  ::close(fd_);
}

bool PosixFile::mayRead() const {
  return hasReadAccess(mode_ & OpenMode::kAccessMask);
}

bool PosixFile::mayWrite() const {
  return hasWriteAccess(mode_ & OpenMode::kAccessMask);
}

IoResult PosixFile::read(std::uint64_t offset, void* buffer, std::size_t length) {
  if (!mayRead()) return {0, fail(FileError::kAccessDenied)};
  if (offset > kMaxOffset - length) return {0, fail(FileError::kInvalidParameter)};
  IoResult result;
  auto* bytes = static_cast<char*>(buffer);
  while (result.bytes < length) {
    const ssize_t n = ::pread(fd_, bytes + result.bytes, length - result.bytes,
                              static_cast<off_t>(offset + result.bytes));
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = fail(mapErrno(errno));
      break;
    }
    if (n == 0) break;  // end of file
    result.bytes += static_cast<std::size_t>(n);
  }
  return result;
}

IoResult PosixFile::write(std::uint64_t offset, const void* buffer, std::size_t length) {
  if (!mayWrite()) return {0, fail(FileError::kAccessDenied)};
  if (offset > kMaxOffset - length) return {0, fail(FileError::kInvalidParameter)};
  IoResult result;
  const auto* bytes = static_cast<const char*>(buffer);
  while (result.bytes < length) {
    const ssize_t n = ::pwrite(fd_, bytes + result.bytes, length - result.bytes,
                               static_cast<off_t>(offset + result.bytes));
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = fail(mapErrno(errno));
      break;
    }
    if (n == 0) {  // nothing more fits
      result.error = fail(FileError::kDiskFull);
      break;
    }
    result.bytes += static_cast<std::size_t>(n);
  }
  return result;
}

FileError PosixFile::flush() {
  while (::fdatasync(fd_) != 0) {
    if (errno != EINTR) return fail(mapErrno(errno));
  }
  // A file this open created is only safe once its directory entry is too.
  if (!unsyncedDirectory_.empty()) {
    syncDirectory(unsyncedDirectory_);
    unsyncedDirectory_.clear();
  }
  return FileError::kNone;
}

FileError PosixFile::truncate(std::uint64_t size) {
  if (!mayWrite()) return fail(FileError::kAccessDenied);
  if (size > kMaxOffset) return fail(FileError::kInvalidParameter);
  while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return fail(mapErrno(errno));
  }
  return FileError::kNone;
}

std::int64_t PosixFile::size(FileError* error) {
  // Not fstat: a file whose times were looked at gets fine-grained ones at
  // its next write (multigrain timestamps), and each such change makes the
  // next flush write the inode as well. Every read and write here is
  // positional, so moving the offset does not matter.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) {
    const FileError code = fail(mapErrno(errno));
    if (error != nullptr) *error = code;
    return -1;
  }
  if (error != nullptr) *error = FileError::kNone;
  return static_cast<std::int64_t>(end);
}

bool PosixFile::isNamed(const std::string& path) {
  // Only the inode number is asked for: asking for times would make the next
  // write take fine-grained ones, and the next flush write the inode too.
  struct statx open {};
  struct statx named {};
  if (::statx(fd_, "", AT_EMPTY_PATH, STATX_INO, &open) != 0) return true;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_INO, &named) != 0) {
    return errno != ENOENT && errno != ENOTDIR;
  }
  return open.stx_ino == named.stx_ino && open.stx_dev_major == named.stx_dev_major &&
         open.stx_dev_minor == named.stx_dev_minor;
}

FileError PosixFile::lock(std::uint64_t offset, std::uint64_t length, bool wait) {
  // A length of 0 would mean "to the end of all offsets" to the kernel.
  if (length == 0 || offset > kMaxOffset - length) return fail(FileError::kInvalidParameter);
  if (rangesOverlap(offset, length, kReservedStart, kReservedEnd - kReservedStart)) {
    return fail(FileError::kInvalidParameter);
  }
  // Not re-entrant: the kernel would merge a second lock of this open file
  // silently, so a range already held here is refused even with `wait`.
  for (const auto& [heldOffset, heldLength] : held_) {
    if (rangesOverlap(offset, length, heldOffset, heldLength)) {
      return fail(FileError::kLockViolation);
    }
  }
  // A descriptor that could only be opened read-only cannot hold an exclusive
  // lock; its shared lock still excludes every writer.
  const short type = readOnlyDescriptor_ ? F_RDLCK : F_WRLCK;
  const FileError error = setLock(fd_, type, offset, length, wait);
  if (error != FileError::kNone) return fail(error);
  held_.emplace_back(offset, length);
  return FileError::kNone;
}

bool PosixFile::lockedElsewhere(std::uint64_t offset, std::uint64_t length) {
  struct flock probe {};
  probe.l_type = readOnlyDescriptor_ ? F_RDLCK : F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = static_cast<off_t>(offset);
  probe.l_len = static_cast<off_t>(length);
  if (::fcntl(fd_, F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

FileError PosixFile::unlock(std::uint64_t offset, std::uint64_t length) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->first == offset && it->second == length) {
      const FileError error = setLock(fd_, F_UNLCK, offset, length, false);
      if (error != FileError::kNone) return fail(error);
      held_.erase(it);
      return FileError::kNone;
    }
  }
  return fail(FileError::kNotLocked);
}

std::unique_ptr<File> PosixFileSystem::open(const std::string& path, std::uint32_t mode,
                                            FileError* error) {
  auto report = [error](FileError code) -> std::unique_ptr<File> {
    if (error != nullptr) *error = fail(code);
    return nullptr;
  };
  const std::uint32_t access = mode & OpenMode::kAccessMask;
  const std::uint32_t sharing = mode & OpenMode::kSharingMask;
  if (access > OpenMode::kReadWrite || sharing > OpenMode::kDenyNone) {
    return report(FileError::kInvalidAccess);
  }
  const bool create = (mode & OpenMode::kCreate) != 0;
  bool created = false;
  // Read-write underneath whatever the access, so that locks can be exclusive;
  // the access mode itself is enforced by PosixFile.
  int fd = openDescriptor(path, O_RDWR, create, &created);
  const bool writable = fd >= 0;
  if (fd < 0 && access == OpenMode::kRead &&
      (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
    fd = openDescriptor(path, O_RDONLY, create, &created);
  }
  if (fd < 0) return report(mapErrno(errno, &path));

  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return report(FileError::kAccessDenied);
  }
  if (const FileError code = claimSharing(fd, writable, mode); code != FileError::kNone) {
    ::close(fd);
    return report(code);
  }
  if (error != nullptr) *error = FileError::kNone;
  return std::make_unique<PosixFile>(fd, mode, created ? directoryOf(path) : std::string());
}

FileError PosixFileSystem::remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return fail(mapErrno(errno, &path));
  return FileError::kNone;
}

FileError PosixFileSystem::rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int err = errno;
    // A missing destination directory is reported as such, not as a missing source.
    if (err == ENOENT && ::access(from.c_str(), F_OK) == 0) return fail(mapErrno(err, &to));
    return fail(mapErrno(err, &from));
  }
  // The new name must survive a crash as well as the data it names.
  syncDirectory(directoryOf(to));
  if (directoryOf(from) != directoryOf(to)) syncDirectory(directoryOf(from));
  return FileError::kNone;
}

bool PosixFileSystem::exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

namespace {
FileSystem* installedLayer = nullptr;
}  // namespace

FileSystem& FileSystem::current() {
  static PosixFileSystem standard;
  return installedLayer != nullptr ? *installedLayer : standard;
}

void FileSystem::install(FileSystem* layer) {
  installedLayer = layer;
}

}  // namespace vellico::platform
