// An in-memory file layer that can crash, lose power and fail writes.
//
// Every file has two images: what the process sees (all writes so far) and
// what the disk holds for certain (the state at the file's last completed
// flush). Writes made since that flush are kept in order as pending writes;
// a flush makes them durable. A fault plan counts writes and flushes from
// the moment it is armed and, at the chosen one:
//
//   crash        the operation does not happen and the "process" is dead
//                from then on: its writes still show in its own reads (so it
//                runs on consistently) but never reach the disk, flushes do
//                nothing. `restart` then builds the disk after the power
//                loss from the durable images plus any subset of the pending
//                writes, each applied whole, lost, or torn (only its first
//                half applied), and forgets every lock and open file.
//   fail once    that one operation returns the plan's error and changes
//                nothing; later ones succeed.
//   fail always  that operation and every later one of the counted kind
//                returns the error.
//
// Locks and sharing modes behave as between processes: every File is its own
// opener. Since the layer runs on one thread, a lock that would have to wait
// for another File returns 33 instead of blocking forever.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vellico::testing {

using Bytes = std::vector<std::uint8_t>;

enum class FaultKind { kNone, kCrash, kFailOnce, kFailAlways };

// Which operations a plan counts.
enum class FaultTarget { kWrites, kFlushes, kWritesAndFlushes };

struct FaultPlan {
  FaultKind kind = FaultKind::kNone;
  FaultTarget target = FaultTarget::kWritesAndFlushes;
  // 1 for the first counted operation after arming.
  std::uint64_t at = 1;
  platform::FileError error = platform::FileError::kDiskFull;
};

// A write (or truncation) that has not been flushed yet.
struct PendingWrite {
  std::string path;
  std::uint64_t offset = 0;
  Bytes bytes;
  bool isTruncate = false;  // then `offset` is the new size
};

enum class WriteFate { kApplied, kLost, kTorn };

// Counts of what reached the layer; `reset` sets them back to zero.
struct IoCounts {
  std::uint64_t opens = 0;
  std::uint64_t reads = 0;
  std::uint64_t writes = 0;
  std::uint64_t flushes = 0;
  std::uint64_t truncates = 0;
  std::uint64_t sizes = 0;
  std::uint64_t locks = 0;
  std::uint64_t unlocks = 0;
  std::uint64_t total() const {
    return opens + reads + writes + flushes + truncates + sizes + locks + unlocks;
  }
};

class FaultFileSystem : public platform::FileSystem {
 public:
  FaultFileSystem();
  ~FaultFileSystem() override;

  std::unique_ptr<platform::File> open(const std::string& path, std::uint32_t mode,
                                       platform::FileError* error) override;
  platform::FileError remove(const std::string& path) override;
  platform::FileError rename(const std::string& from, const std::string& to) override;
  bool exists(const std::string& path) override;

  // Puts a file on the disk as if written and flushed long ago.
  void setFile(const std::string& path, const Bytes& content);
  // The process's view of a file; empty when it does not exist.
  Bytes content(const std::string& path) const;
  // What the disk holds for certain: the content at the last completed flush.
  Bytes durableContent(const std::string& path) const;
  std::vector<std::string> paths() const;

  // Arms a plan; counting starts at zero.
  void arm(const FaultPlan& plan);
  // Ends the plan and any failures it started (the disk works again).
  void disarm() {
    plan_ = FaultPlan{};
    failingAlways_ = false;
  }
  bool crashed() const { return crashed_; }
  // Number of counted operations since the last arm (or reset).
  std::uint64_t countedSinceArm() const { return counted_; }

  // Every write and flush since the last arm, in order, whether it went
  // ahead or not.
  struct Operation {
    bool isWrite = false;
    std::string path;
    std::uint64_t offset = 0;
    std::size_t length = 0;
  };
  const std::vector<Operation>& journal() const { return journal_; }

  // Writes since the last completed flush of each file, oldest first.
  const std::vector<PendingWrite>& pendingWrites() const { return pending_; }

  using Fate = std::function<WriteFate(std::size_t index, const PendingWrite&)>;

  // What a power loss would start from: the durable images and the writes
  // still pending. Kept, it lets one crash be replayed with several fates.
  struct PowerLossState {
    std::map<std::string, Bytes> durable;
    std::vector<PendingWrite> pending;
  };
  PowerLossState powerLossState() const;

  // Power comes back: every file becomes its durable image with the pending
  // writes applied as `fate` decides (all lost when no function is given).
  // Locks and sharing of every File opened so far are forgotten; those Files
  // go on working on a copy of their file that nobody else sees.
  void restart(const Fate& fate = {}) { restart(powerLossState(), fate); }
  // The same from a kept state (of this layer or another).
  void restart(const PowerLossState& state, const Fate& fate);

  const IoCounts& counts() const { return counts_; }
  void resetCounts() { counts_ = IoCounts{}; }

 private:
  friend class FaultFile;

  struct Opener {
    std::uint32_t mode = 0;
  };
  struct Lock {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    const void* owner = nullptr;
  };
  struct Node {
    Bytes visible;
    Bytes durable;
    std::map<const void*, Opener> openers;
    std::vector<Lock> locks;
  };

  // Decides whether a counted operation goes ahead: 0 to go ahead, an error
  // to fail, or -1 when the process has crashed and the operation is dropped.
  int admit(bool isWrite);
  Node* node(const std::string& path);

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::vector<PendingWrite> pending_;
  std::vector<Operation> journal_;
  FaultPlan plan_;
  std::uint64_t counted_ = 0;
  bool crashed_ = false;
  bool failingAlways_ = false;
  std::uint64_t generation_ = 0;
  IoCounts counts_;
};

// Applies `write` to `image` (growing it as needed), `length` bytes of it.
void applyWrite(Bytes& image, const PendingWrite& write, std::size_t length);

// Installs a layer for the lifetime of a scope and puts the standard one back.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(platform::FileSystem& layer)
      : previous_(&platform::FileSystem::current()) {
    platform::FileSystem::install(&layer);
  }
  ~ScopedFileSystem() { platform::FileSystem::install(previous_); }
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  platform::FileSystem* previous_;
};

}  // namespace vellico::testing
