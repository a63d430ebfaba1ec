// A file layer over the standard one that fails the nth write or flush,
// once or from then on, so a test can see what a commit does with an I/O
// error at each step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vellico::store::testing {

class FailingFileSystem : public platform::FileSystem {
 public:
  // A write fault, as another system numbers it: no name of the layer's own.
  static constexpr platform::FileError kIoError = static_cast<platform::FileError>(29);

  FailingFileSystem() : base_(platform::FileSystem::current()) { install(this); }
  ~FailingFileSystem() override { install(nullptr); }
  FailingFileSystem(const FailingFileSystem&) = delete;
  FailingFileSystem& operator=(const FailingFileSystem&) = delete;

  // Fails the `at`-th write or flush counted from now (0: none).
  void failAt(std::uint64_t at, bool always) {
    counted_ = 0;
    journal_.clear();
    failAt_ = at;
    always_ = always;
  }
  std::uint64_t counted() const { return counted_; }
  // Every counted operation since `failAt`: a write's offset, or -1 for a flush.
  const std::vector<std::int64_t>& journal() const { return journal_; }

  std::unique_ptr<platform::File> open(const std::string& path, std::uint32_t mode,
                                       platform::FileError* error) override {
    std::unique_ptr<platform::File> file = base_.open(path, mode, error);
    if (file == nullptr) return nullptr;
    return std::make_unique<Wrapped>(*this, std::move(file));
  }
  platform::FileError remove(const std::string& path) override { return base_.remove(path); }
  platform::FileError rename(const std::string& from, const std::string& to) override {
    return base_.rename(from, to);
  }
  bool exists(const std::string& path) override { return base_.exists(path); }

 private:
  class Wrapped : public platform::File {
   public:
    Wrapped(FailingFileSystem& layer, std::unique_ptr<platform::File> file)
        : layer_(layer), file_(std::move(file)) {}
    platform::IoResult read(std::uint64_t offset, void* buffer, std::size_t length) override {
      return file_->read(offset, buffer, length);
    }
    platform::IoResult write(std::uint64_t offset, const void* buffer,
                             std::size_t length) override {
      if (layer_.fails(static_cast<std::int64_t>(offset))) return {0, kIoError};
      return file_->write(offset, buffer, length);
    }
    platform::FileError flush() override { return layer_.fails(-1) ? kIoError : file_->flush(); }
    platform::FileError truncate(std::uint64_t size) override { return file_->truncate(size); }
    std::int64_t size(platform::FileError* error) override { return file_->size(error); }
    platform::FileError lock(std::uint64_t offset, std::uint64_t length, bool wait) override {
      return file_->lock(offset, length, wait);
    }
    platform::FileError unlock(std::uint64_t offset, std::uint64_t length) override {
      return file_->unlock(offset, length);
    }
    bool isNamed(const std::string& path) override { return file_->isNamed(path); }

   private:
    FailingFileSystem& layer_;
    std::unique_ptr<platform::File> file_;
  };

  bool fails(std::int64_t what) {
    ++counted_;
    journal_.push_back(what);
    if (failAt_ == 0) return false;
    return always_ ? counted_ >= failAt_ : counted_ == failAt_;
  }

  platform::FileSystem& base_;
  std::uint64_t counted_ = 0;
  std::uint64_t failAt_ = 0;
  bool always_ = false;
  std::vector<std::int64_t> journal_;
};

}  // namespace vellico::store::testing
