/*
 * Simulates a disk in memory on which a chosen write or flush can fail or end the process. An open
 * hands out a File bound to a shared node; its writes change the node's visible image and join one
 * pending list kept for the whole layer. A flush replays that file's part of the list into the
 * durable image, and a restart rebuilds the nodes from durable images and pending writes. A
 * generation number tells Files opened before a restart from current ones. The layer must outlive
 * its Files, which hold a plain reference to it.
 */
#include "tests/store/integrity/fault_file_system.h"

#include <algorithm>
#include <cstring>

namespace vellico::testing {

namespace {

using platform::FileError::kAccessDenied;
using platform::FileError::kFileNotFound;
using platform::FileError::kLockViolation;
using platform::FileError::kNone;
using platform::FileError::kSharingViolation;
namespace OpenMode = platform::OpenMode;

// Unlocking a range that this opener does not hold.
using platform::FileError::kNotLocked;

// The masked access is compared as a whole value, since read-write is a mode of its own that has
// to pass both this test and the write one.
bool wantsRead(std::uint32_t mode) {
  const std::uint32_t access = mode & OpenMode::kAccessMask;
  return access == OpenMode::kRead || access == OpenMode::kReadWrite;
}
bool wantsWrite(std::uint32_t mode) {
  const std::uint32_t access = mode & OpenMode::kAccessMask;
  return access == OpenMode::kWrite || access == OpenMode::kReadWrite;
}
// Any sharing value other than the two named here lets a reader in, kCompatible included.
bool permitsRead(std::uint32_t mode) {
  const std::uint32_t sharing = mode & OpenMode::kSharingMask;
  return sharing != OpenMode::kDenyAll && sharing != OpenMode::kDenyRead;
}
bool permitsWrite(std::uint32_t mode) {
  const std::uint32_t sharing = mode & OpenMode::kSharingMask;
  return sharing != OpenMode::kDenyAll && sharing != OpenMode::kDenyWrite;
}
// Two openers get along when each one's access is allowed by the other's sharing.
bool compatible(std::uint32_t a, std::uint32_t b) {
  // Checks one direction. A holder with kWrite and kDenyRead refuses a kRead comer but accepts a
  // kWrite comer, which asks for no read access.
  const auto allows = [](std::uint32_t holder, std::uint32_t comer) {
    return (!wantsRead(comer) || permitsRead(holder)) &&
           (!wantsWrite(comer) || permitsWrite(holder));
  };
  return allows(a, b) && allows(b, a);
}

// Ranges are half-open, so neighbours do not collide: offset 0 with length 10 and offset 10 with
// length 1 give 10 < 10, which is false.
bool overlaps(std::uint64_t a, std::uint64_t aLength, std::uint64_t b, std::uint64_t bLength) {
  return a < b + bLength && b < a + aLength;
}

}  // namespace

// Shared by the visible image, the durable image and the restart, so the same change has the same
// effect in each. A truncation ignores `length` and may also grow the image, with zeros.
void applyWrite(Bytes& image, const PendingWrite& write, std::size_t length) {
  if (write.isTruncate) {
    image.resize(static_cast<std::size_t>(write.offset));
    return;
  }
  length = std::min(length, write.bytes.size());
  const std::size_t end = static_cast<std::size_t>(write.offset) + length;
  // A write past the end leaves a gap of zeros: 64 bytes at offset 512 in a 100-byte image resize
  // it to 576, and bytes 100 to 511 read as 0.
  if (image.size() < end) image.resize(end);
  std::copy_n(write.bytes.begin(), length,
              image.begin() + static_cast<std::ptrdiff_t>(write.offset));
}

// One opener of a node. The shared pointer keeps the node alive after its name is removed or a
// restart replaces it, so an open File goes on reading and writing its own image.
class FaultFile : public platform::File {
 public:
  FaultFile(FaultFileSystem& layer, std::string path, std::shared_ptr<FaultFileSystem::Node> node,
            std::uint32_t mode)
      : layer_(layer),
        path_(std::move(path)),
        node_(std::move(node)),
        mode_(mode),
        generation_(layer.generation_) {}

  ~FaultFile() override {
    // Without this a closed File would go on refusing later opens through its sharing mode, and
    // its locks would stay held. Both lists belong to the node, so a File from before a restart
    // cleans up its old node.
    node_->openers.erase(this);
    std::erase_if(node_->locks, [this](const auto& lock) { return lock.owner == this; });
  }

  platform::IoResult read(std::uint64_t offset, void* buffer, std::size_t length) override {
    // Counted before the access check, so a refused read still shows in the counts.
    if (live()) ++layer_.counts_.reads;
    if (!wantsRead(mode_)) return {0, kAccessDenied};
    const Bytes& image = node_->visible;
    if (offset >= image.size()) return {0, kNone};
    // Clips the read at the end of the image: 64 bytes asked at offset 32 of a 64-byte file return
    // 32. The check above keeps the subtraction from wrapping.
    const std::size_t n = std::min<std::size_t>(length, image.size() - offset);
    std::memcpy(buffer, image.data() + offset, n);
    return {n, kNone};
  }

  platform::IoResult write(std::uint64_t offset, const void* buffer, std::size_t length) override {
    if (!wantsWrite(mode_)) return {0, kAccessDenied};
    PendingWrite change{path_, offset,
                        Bytes(static_cast<const std::uint8_t*>(buffer),
                              static_cast<const std::uint8_t*>(buffer) + length)};
    // A File from before a restart changes its private node and leaves no trace in the counts, the
    // journal or the pending list.
    if (!live()) {
      applyWrite(node_->visible, change, length);
      return {length, kNone};
    }
    ++layer_.counts_.writes;
    // Recorded before the verdict, so that the journal also holds operations that fail or are
    // dropped.
    layer_.journal_.push_back({true, path_, offset, length});
    const int verdict = layer_.admit(true);
    // A positive verdict leaves before the image is touched, so a failed write changes nothing. A
    // verdict of -1 goes on to the visible image but skips the pending list.
    if (verdict > 0) return {0, static_cast<platform::FileError>(verdict)};
    applyWrite(node_->visible, change, length);
    if (verdict == 0 && named()) layer_.pending_.push_back(std::move(change));
    return {length, kNone};
  }

  platform::FileError flush() override {
    if (!live()) return kNone;
    ++layer_.counts_.flushes;
    layer_.journal_.push_back({false, path_, 0, 0});
    const int verdict = layer_.admit(false);
    if (verdict > 0) return static_cast<platform::FileError>(verdict);
    // After a crash the pending writes stay listed although the caller is told kNone, so the
    // restart can still decide their fate. Replay must come before the erase, and in list order,
    // so that later writes win where they overlap.
    if (verdict == 0 && named()) {
      // Replaying the pending writes costs far less than copying a large file.
      for (const auto& w : layer_.pending_) {
        if (w.path == path_) applyWrite(node_->durable, w, w.bytes.size());
      }
      std::erase_if(layer_.pending_, [this](const auto& w) { return w.path == path_; });
    }
    return kNone;
  }

  // Truncation does not go through the fault gate or the journal: a plan neither counts it nor
  // fails it. After a crash it still shows in the visible image but is not queued.
  platform::FileError truncate(std::uint64_t size) override {
    if (!wantsWrite(mode_)) return kAccessDenied;
    PendingWrite change{path_, size, {}, true};
    applyWrite(node_->visible, change, 0);
    if (live()) {
      ++layer_.counts_.truncates;
      if (!layer_.crashed_ && named()) layer_.pending_.push_back(std::move(change));
    }
    return kNone;
  }

  std::int64_t size(platform::FileError* error) override {
    if (live()) ++layer_.counts_.sizes;
    if (error) *error = kNone;
    return static_cast<std::int64_t>(node_->visible.size());
  }

  platform::FileError lock(std::uint64_t offset, std::uint64_t length, bool /*wait*/) override {
    if (live()) ++layer_.counts_.locks;
    for (const auto& held : node_->locks) {
      // The owner is not looked at, so an opener also collides with its own lock.
      if (overlaps(offset, length, held.offset, held.length)) return kLockViolation;
    }
    node_->locks.push_back({offset, length, this});
    return kNone;
  }

  platform::FileError unlock(std::uint64_t offset, std::uint64_t length) override {
    if (live()) ++layer_.counts_.unlocks;
    auto& locks = node_->locks;
    const auto it = std::find_if(locks.begin(), locks.end(), [&](const auto& held) {
      // Offset and length must both match a lock taken by this File; part of a locked range cannot
      // be released.
      return held.owner == this && held.offset == offset && held.length == length;
    });
    if (it == locks.end()) return kNotLocked;
    locks.erase(it);
    return kNone;
  }

  // Compares nodes rather than names: if the path was removed and created again, it leads to a new
  // node and the answer is false.
  bool isNamed(const std::string& path) override { return layer_.node(path) == node_.get(); }

 private:
  bool live() const { return generation_ == layer_.generation_; }
  // A removed file's writes no longer concern any name on the disk.
  bool named() const { return layer_.node(path_) == node_.get(); }

  FaultFileSystem& layer_;
  std::string path_;
  std::shared_ptr<FaultFileSystem::Node> node_;
  std::uint32_t mode_;
  std::uint64_t generation_;
};

FaultFileSystem::FaultFileSystem() = default;
FaultFileSystem::~FaultFileSystem() = default;

std::unique_ptr<platform::File> FaultFileSystem::open(const std::string& path, std::uint32_t mode,
                                                      platform::FileError* error) {
  ++counts_.opens;
  const auto fail = [error](platform::FileError code) -> std::unique_ptr<platform::File> {
    if (error) *error = code;
    return nullptr;
  };
  auto it = files_.find(path);
  if (it == files_.end()) {
    if (!(mode & OpenMode::kCreate)) return fail(kFileNotFound);
    // The new name enters the map at once with empty images, so a file created but not flushed
    // survives a restart as an empty file.
    it = files_.emplace(path, std::make_shared<Node>()).first;
  }
  for (const auto& [owner, opener] : it->second->openers) {
    if (!compatible(opener.mode, mode)) return fail(kSharingViolation);
  }
  auto file = std::make_unique<FaultFile>(*this, path, it->second, mode);
  // Registered after the sharing checks, so a refused open leaves no opener behind. The key is the
  // File's address, which its destructor uses to remove the entry.
  it->second->openers[file.get()] = Opener{mode};
  if (error) *error = kNone;
  return file;
}

platform::FileError FaultFileSystem::remove(const std::string& path) {
  if (files_.erase(path) == 0) return kFileNotFound;
  // Otherwise a new file under the same name would receive the old file's writes at its next
  // flush.
  std::erase_if(pending_, [&](const auto& w) { return w.path == path; });
  return kNone;
}

platform::FileError FaultFileSystem::rename(const std::string& from, const std::string& to) {
  const auto it = files_.find(from);
  if (it == files_.end()) return kFileNotFound;
  auto moved = it->second;
  files_.erase(it);
  // The replaced file's writes must go before the loop below gives the moved file's writes the
  // same name, or the two could no longer be told apart.
  std::erase_if(pending_, [&](const auto& w) { return w.path == to; });
  files_[to] = std::move(moved);
  for (auto& w : pending_) {
    if (w.path == from) w.path = to;
  }
  return kNone;
}

bool FaultFileSystem::exists(const std::string& path) {
  return files_.count(path) != 0;
}

void FaultFileSystem::setFile(const std::string& path, const Bytes& content) {
  auto& slot = files_[path];
  // An existing node is reused, so Files already open on the path see the new content.
  if (!slot) slot = std::make_shared<Node>();
  slot->visible = content;
  slot->durable = content;
  std::erase_if(pending_, [&](const auto& w) { return w.path == path; });
}

Bytes FaultFileSystem::content(const std::string& path) const {
  const auto it = files_.find(path);
  return it == files_.end() ? Bytes{} : it->second->visible;
}

Bytes FaultFileSystem::durableContent(const std::string& path) const {
  const auto it = files_.find(path);
  return it == files_.end() ? Bytes{} : it->second->durable;
}

std::vector<std::string> FaultFileSystem::paths() const {
  std::vector<std::string> names;
  for (const auto& [name, file] : files_) names.push_back(name);
  return names;
}

// Leaves a crash and the pending writes in place; it is `restart` that clears those.
void FaultFileSystem::arm(const FaultPlan& plan) {
  plan_ = plan;
  counted_ = 0;
  journal_.clear();
  failingAlways_ = false;
}

// The order of checks matters: operations after a crash are not counted, while those under a
// lasting failure are. Without a fault kind the count still runs, so a plain run can tell how many
// positions a plan could hit.
int FaultFileSystem::admit(bool isWrite) {
  if (crashed_) return -1;
  const bool counts =
      plan_.target == FaultTarget::kWritesAndFlushes ||
      (isWrite ? plan_.target == FaultTarget::kWrites : plan_.target == FaultTarget::kFlushes);
  if (!counts) return 0;
  ++counted_;
  // The code has to be positive, because callers read 0 as going ahead.
  if (failingAlways_) return platform::errorCodeOf(plan_.error);
  if (plan_.kind == FaultKind::kNone || counted_ != plan_.at) return 0;
  switch (plan_.kind) {
    case FaultKind::kCrash:
      crashed_ = true;
      return -1;
    case FaultKind::kFailAlways:
      failingAlways_ = true;
      return platform::errorCodeOf(plan_.error);
    case FaultKind::kFailOnce:
      return platform::errorCodeOf(plan_.error);
    case FaultKind::kNone:
      break;
  }
  return 0;
}

FaultFileSystem::Node* FaultFileSystem::node(const std::string& path) {
  const auto it = files_.find(path);
  return it == files_.end() ? nullptr : it->second.get();
}

FaultFileSystem::PowerLossState FaultFileSystem::powerLossState() const {
  PowerLossState state;
  for (const auto& [name, file] : files_) state.durable[name] = file->durable;
  state.pending = pending_;
  return state;
}

// Builds new nodes instead of resetting the old ones, which keeps Files from before the restart
// away from the new disk.
void FaultFileSystem::restart(const PowerLossState& state, const Fate& fate) {
  std::map<std::string, std::shared_ptr<Node>> rebooted;
  for (const auto& [name, durable] : state.durable) {
    auto fresh = std::make_shared<Node>();
    fresh->durable = durable;
    rebooted[name] = std::move(fresh);
  }
  // `i` is the position in the whole pending list, across files, and the fate is asked once for
  // each entry.
  for (std::size_t i = 0; i < state.pending.size(); ++i) {
    const PendingWrite& write = state.pending[i];
    const WriteFate outcome = fate ? fate(i, write) : WriteFate::kLost;
    const auto it = rebooted.find(write.path);
    if (outcome == WriteFate::kLost || it == rebooted.end()) continue;
    // A torn write of 512 bytes applies 256, and an odd 65 applies 32. A torn truncation takes
    // full effect, as it ignores the length.
    const std::size_t length =
        outcome == WriteFate::kTorn ? write.bytes.size() / 2 : write.bytes.size();
    applyWrite(it->second->durable, write, length);
  }
  for (auto& [name, file] : rebooted) file->visible = file->durable;
  files_ = std::move(rebooted);
  pending_.clear();
  journal_.clear();
  crashed_ = false;
  failingAlways_ = false;
  plan_ = FaultPlan{};
  counted_ = 0;
  // Makes the Files opened so far stale; their calls stop reaching the counts, the plan and the
  // pending list.
  ++generation_;
}

}  // namespace vellico::testing
