// A file held in memory, for reading and writing lines without a disk, with
// writes that run out of room part-way (a full disk).
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace vellico::textdrv::testing {

class MemoryFile final : public platform::File {
 public:
  explicit MemoryFile(std::string bytes = {}) : bytes_(std::move(bytes)) {}

  platform::IoResult read(std::uint64_t offset, void* buffer, std::size_t length) override {
    ++reads;
    if (offset >= bytes_.size()) return {0, platform::FileError::kNone};
    std::size_t n = std::min<std::size_t>(length, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return {n, platform::FileError::kNone};
  }
  platform::IoResult write(std::uint64_t offset, const void* buffer, std::size_t length) override {
    // Like a full disk: bytes over existing ones fit, growth takes from the budget.
    std::size_t n = length;
    platform::FileError error = platform::FileError::kNone;
    std::size_t existing = offset < bytes_.size() ? bytes_.size() - offset : 0;
    if (writeBudget >= 0 && n > existing + static_cast<std::size_t>(writeBudget)) {
      n = existing + static_cast<std::size_t>(writeBudget);
      error = platform::FileError::kDiskFull;
    }
    if (writeBudget >= 0 && n > existing) writeBudget -= static_cast<long>(n - existing);
    if (bytes_.size() < offset + n) bytes_.resize(offset + n, '\0');
    std::memcpy(bytes_.data() + offset, buffer, n);
    return {n, error};
  }
  platform::FileError flush() override { return platform::FileError::kNone; }
  platform::FileError truncate(std::uint64_t size) override {
    bytes_.resize(size, '\0');
    return platform::FileError::kNone;
  }
  std::int64_t size(platform::FileError* error = nullptr) override {
    if (error) *error = platform::FileError::kNone;
    return static_cast<std::int64_t>(bytes_.size());
  }
  platform::FileError lock(std::uint64_t, std::uint64_t, bool) override {
    return platform::FileError::kNone;
  }
  platform::FileError unlock(std::uint64_t, std::uint64_t) override {
    return platform::FileError::kNone;
  }
  bool isNamed(const std::string&) override { return true; }  // it has no name to lose

  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }

  int reads = 0;
  long writeBudget = -1;  // bytes the file may still grow by; -1 = no limit

 private:
  std::string bytes_;
};

}  // namespace vellico::textdrv::testing
