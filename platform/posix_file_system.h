// The standard file layer over POSIX.
//
// Sharing modes are not enforced by Linux, so every opener announces its
// access and its denials with shared OFD locks on reserved bytes just below
// 0x80000000 (far beyond any data, outside the store's lock regions from
// 0x80000000 up):
//
//   offset       meaning of a shared lock held there
//   0x7FFFFF00   guard: taken exclusively while an open tests and announces
//   0x7FFFFF01   this opener has read access
//   0x7FFFFF02   this opener has write access
//   0x7FFFFF03   this opener denies read to others
//   0x7FFFFF04   this opener denies write to others
//
// An open first announces, then tests the other openers' bytes, and withdraws
// on a conflict (32). Doing both under the guard makes the outcome exact;
// announcing before testing keeps it safe even where the guard can only be
// shared (a read-only descriptor): two incompatible openers never both succeed.
// Ordinary locks may not touch 0x7FFFFF00..0x7FFFFFFF (error 87).
//
// Every open is read-write underneath when the file allows it, so that its
// byte-range locks can be exclusive; the access mode is enforced here (5).
// A file that can only be opened read-only (its permissions, a read-only
// mount) takes shared locks instead: they still keep every writer out, but
// not another read-only opener of such a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace vellico::platform {

// Reserved sharing bytes (see above).
namespace SharingByte {
inline constexpr std::uint64_t kGuard = 0x7FFFFF00;
inline constexpr std::uint64_t kHasRead = 0x7FFFFF01;
inline constexpr std::uint64_t kHasWrite = 0x7FFFFF02;
inline constexpr std::uint64_t kDeniesRead = 0x7FFFFF03;
inline constexpr std::uint64_t kDeniesWrite = 0x7FFFFF04;
}  // namespace SharingByte

// Maps an errno value to the layer's answer. `path`, when given, tells a
// missing file (kFileNotFound) from a missing directory (kPathNotFound).
FileError mapErrno(int err, const std::string* path = nullptr);

class PosixFile final : public File {
 public:
  // Takes ownership of `fd`; `mode` is the runtime open mode it was opened
  // with; `unsyncedDirectory`, when not empty, is synced at the first flush
  // (the open created the file).
  PosixFile(int fd, std::uint32_t mode, std::string unsyncedDirectory = {});
  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  IoResult read(std::uint64_t offset, void* buffer, std::size_t length) override;
  IoResult write(std::uint64_t offset, const void* buffer, std::size_t length) override;
  FileError flush() override;
  FileError truncate(std::uint64_t size) override;
  std::int64_t size(FileError* error = nullptr) override;
  FileError lock(std::uint64_t offset, std::uint64_t length, bool wait) override;
  FileError unlock(std::uint64_t offset, std::uint64_t length) override;
  bool lockedElsewhere(std::uint64_t offset, std::uint64_t length) override;
  bool isNamed(const std::string& path) override;

 private:
  bool mayRead() const;
  bool mayWrite() const;

  int fd_;
  std::uint32_t mode_;
  // The descriptor could only be opened read-only (see PosixFileSystem::open).
  bool readOnlyDescriptor_;
  std::string unsyncedDirectory_;
  // Ranges (offset, length) locked through this open file.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> held_;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> open(const std::string& path, std::uint32_t mode,
                             FileError* error) override;
  FileError remove(const std::string& path) override;
  // Replaces `to` atomically when it exists; the change is synced to disk.
  FileError rename(const std::string& from, const std::string& to) override;
  bool exists(const std::string& path) override;
};

}  // namespace vellico::platform
