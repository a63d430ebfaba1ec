// A file layer that passes every call on to another layer (by default the
// standard one) and counts them, for benchmarks that report how many system
// calls and flushes an operation costs.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "tests/store/integrity/fault_file_system.h"

namespace vellico::testing {

// Each opened file keeps a reference to the counters here, so this layer must outlive the files it
// hands out. Removing, renaming and the name queries are passed on uncounted.
class CountingFileSystem : public platform::FileSystem {
 public:
  // `inner` must outlive this layer; null for the layer in use now.
  explicit CountingFileSystem(platform::FileSystem* inner = nullptr)
      : inner_(inner ? *inner : platform::FileSystem::current()) {}

  std::unique_ptr<platform::File> open(const std::string& path, std::uint32_t mode,
                                       platform::FileError* error) override {
    // Counted before the call, so a failed open counts too.
    ++counts_.opens;
    auto file = inner_.open(path, mode, error);
    // The inner layer's error is left in place for the caller.
    if (!file) return nullptr;
    return std::make_unique<CountedFile>(std::move(file), counts_);
  }
  platform::FileError remove(const std::string& path) override { return inner_.remove(path); }
  platform::FileError rename(const std::string& from, const std::string& to) override {
    return inner_.rename(from, to);
  }
  bool exists(const std::string& path) override { return inner_.exists(path); }

  const IoCounts& counts() const { return counts_; }
  // Zeroes the counters in place, so files already open go on counting into the same object.
  void resetCounts() { counts_ = IoCounts{}; }

 private:
  // Owns the inner file, which is therefore closed along with the wrapper.
  class CountedFile : public platform::File {
   public:
    CountedFile(std::unique_ptr<platform::File> inner, IoCounts& counts)
        : inner_(std::move(inner)), counts_(counts) {}
    platform::IoResult read(std::uint64_t offset, void* buffer, std::size_t length) override {
      // Counts calls, not bytes: a read of one byte and one of a megabyte each add one.
      ++counts_.reads;
      return inner_->read(offset, buffer, length);
    }
    platform::IoResult write(std::uint64_t offset, const void* buffer,
                             std::size_t length) override {
      ++counts_.writes;
      return inner_->write(offset, buffer, length);
    }
    platform::FileError flush() override {
      ++counts_.flushes;
      return inner_->flush();
    }
    platform::FileError truncate(std::uint64_t size) override {
      ++counts_.truncates;
      return inner_->truncate(size);
    }
    std::int64_t size(platform::FileError* error) override {
      ++counts_.sizes;
      return inner_->size(error);
    }
    platform::FileError lock(std::uint64_t offset, std::uint64_t length, bool wait) override {
      // A refused lock adds one as well, since the result is not looked at.
      ++counts_.locks;
      return inner_->lock(offset, length, wait);
    }
    platform::FileError unlock(std::uint64_t offset, std::uint64_t length) override {
      ++counts_.unlocks;
      return inner_->unlock(offset, length);
    }
    bool isNamed(const std::string& path) override { return inner_->isNamed(path); }

   private:
    std::unique_ptr<platform::File> inner_;
    IoCounts& counts_;
  };

  // Bound once, at construction. Installing this layer as the current one afterwards does not make
  // it call itself.
  platform::FileSystem& inner_;
  IoCounts counts_;
};

}  // namespace vellico::testing
