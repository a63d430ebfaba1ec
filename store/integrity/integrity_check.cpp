/*
 * Walks a data file from its header through any pending log and the block bounds to the page tree,
 * and turns each broken rule into a finding. Both entry points build a read function, over memory
 * or over an opened file, and hand it to Checker, which does the checking without knowing where
 * the bytes come from. Inside Checker the order matters: the log decides which header counts, the
 * walk relies on block bounds already found sound, and the search for unreached slots relies on
 * the pages the walk visited. Damage that makes later steps meaningless ends the check early, with
 * the findings gathered so far.
 */
#include "store/integrity/integrity_check.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "runtime/byte_order.h"
#include "store/file/file_header.h"
#include "store/file/os_file.h"
#include "store/file/owner_cipher.h"
#include "store/internal_error.h"
#include "store/page/btree.h"
#include "store/page/cached_page.h"
#include "store/page/page_image.h"
#include "store/page/record_node.h"
#include "store/page/record_tree.h"

namespace vellico::store {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Key = std::vector<std::uint8_t>;

// Raised by the check's own internal-error hook while a page is decoded, so
// that a damaged page becomes a finding instead of the end of the process.
struct DecodeFailure {
  // Number of the failed store check; walk puts it in the finding's text.
  int line;
};

// Installs the throwing hook for one scope and puts the previous one back on every way out,
// exceptions included. Outside such a scope a failed store check follows whatever hook was there
// before.
class ScopedThrowingHook {
 public:
  ScopedThrowingHook()
      : previous_(setInternalErrorHook(
            [](int line, const std::string&, const std::string&) { throw DecodeFailure{line}; })) {}
  ~ScopedThrowingHook() { setInternalErrorHook(std::move(previous_)); }
  // A copy would put the previous hook back a second time, so copying is ruled out.
  ScopedThrowingHook(const ScopedThrowingHook&) = delete;
  ScopedThrowingHook& operator=(const ScopedThrowingHook&) = delete;

 private:
  InternalErrorHook previous_;
};

// Reads the file's bytes: `length` bytes at `offset`, fewer at its end.
using ReadBytes = std::function<Bytes(std::uint64_t offset, std::size_t length)>;

// Rounds up by integer division: kPageUnit + 1 becomes 2 * kPageUnit, while an exact multiple and
// 0 stay as they are. Since 0 stays 0, readLog has to refuse a stored length of 0 itself.
std::uint64_t roundUpToUnit(std::uint64_t n) {
  return (n + kPageUnit - 1) / kPageUnit * kPageUnit;
}

// Key text for findings, two digits per byte. It stops after 24 bytes, so a 30-byte key gives 48
// digits and "...", which keeps messages about long keys readable.
std::string hexKey(std::span<const std::uint8_t> key) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < key.size() && i < 24; ++i) {
    text += digits[key[i] >> 4];
    text += digits[key[i] & 15];
  }
  if (key.size() > 24) text += "...";
  return text.empty() ? "(empty)" : text;
}

// Holds the state of one check. The options are kept by reference and must outlive the object, and
// run moves the report out, so one Checker serves one run.
class Checker {
 public:
  Checker(ReadBytes read, std::uint64_t fileSize, const IntegrityOptions& options)
      : read_(std::move(read)), fileSize_(fileSize), options_(options) {}

  // Each stage needs the one before it to have held, hence the early returns; findings that leave
  // the later stages workable are noted and the run goes on.
  IntegrityReport run() {
    if (fileSize_ == 0) {
      report_.newFile = true;
      return std::move(report_);
    }
    const Bytes headerBytes = read_(0, kHeaderSize);
    if (headerBytes.size() < kHeaderSize) {
      fileFinding("header is " + std::to_string(headerBytes.size()) + " bytes, not 512");
      return std::move(report_);
    }
    if (headerMagic(headerBytes.data()) != kFileMagic) {
      fileFinding("wrong magic (not a data file, or another owner string)");
      return std::move(report_);
    }
    // From here the file counts as a data file, however many findings follow. The report keeps
    // this header, the one at offset 0, even when readLog later replaces header_ with the logged
    // one.
    header_ = FileHeader::decode(headerBytes.data());
    report_.dataFile = true;
    report_.header = header_;
    if (header_.homeOffset != 0) fileFinding("header's home offset is not 0");
    if (header_.storedLength != kHeaderSize) fileFinding("header's stored length is not 512");
    if (header_.logPending()) {
      report_.logPending = true;
      // Saved now because readLog overwrites header_, and checkBlocks still has to compare the
      // start of the log on disk with the data end.
      diskLogStart_ = header_.logStart;
      if (!options_.allowPendingLog) fileFinding("a log is pending");
      if (!readLog()) return std::move(report_);
    }
    // The walk finds slots through the block bounds, so it must not start on bounds that failed.
    if (!checkBlocks()) return std::move(report_);
    if (header_.changeCount == 0) {
      // The empty header a file's first commit puts down before anything
      // behind it: the file is still empty, and sound.
      if (header_.rootPage == 0 && header_.dataEnd() == kHeaderSize && !report_.logPending) {
        return std::move(report_);
      }
      fileFinding("change count 0 in a file that has a header");
      return std::move(report_);
    }
    {
      // The hook covers just the walk, the stage that decodes page images. The root is passed
      // level -1, meaning that its own level is accepted, an empty low key and no upper limit.
      ScopedThrowingHook hook;
      walk(header_.rootPage, -1, Key{}, std::nullopt);
    }
    checkNoHoles();
    return std::move(report_);
  }

 private:
  void fileFinding(std::string message) { report_.findings.push_back({-1, std::move(message)}); }
  void finding(std::int32_t page, std::string message) {
    report_.findings.push_back({page, std::move(message)});
  }

  // Builds the map of logged images and takes the logged header as the
  // committed one.
  bool readLog() {
    if (header_.logStart > header_.logEnd) {
      fileFinding("log start above log end");
      return false;
    }
    if (header_.logEnd > fileSize_) {
      fileFinding("log ends beyond the end of the file");
      return false;
    }
    // Entries lie back to back, each starting with its 4-byte home offset and 2-byte stored
    // length. Only these first bytes are needed here, so a read cut short by the end of the file
    // is fine as long as 8 bytes arrive.
    std::uint64_t position = header_.logStart;
    while (position < header_.logEnd) {
      const Bytes head = read_(position, kHeaderSize);
      if (head.size() < 8) {
        fileFinding("log entry at " + std::to_string(position) + " is cut short");
        return false;
      }
      const std::uint32_t home = runtime::loadLittle32(head.data());
      const std::uint16_t stored = runtime::loadLittle16(head.data() + 4);
      // Home offset 0 stands for the file header, whose entry takes kHeaderSize whatever its
      // stored length says; a page takes its stored length rounded up to whole units.
      const std::uint64_t slot = home == 0 ? kHeaderSize : roundUpToUnit(stored);
      // Refusing a stored length of 0 also keeps the loop moving: a page entry of that length
      // would have a slot of 0 and position would never advance.
      if (stored == 0 || slot > kLargestSlot || position + slot > header_.logEnd) {
        fileFinding("log entry at " + std::to_string(position) + " has a bad length");
        return false;
      }
      // A later entry for the same home offset replaces the earlier one, so the last image in the
      // log is the one walk reads.
      logMap_[home] = position;
      position += slot;
    }
    const auto logged = logMap_.find(0);
    if (logged == logMap_.end()) {
      fileFinding("pending log holds no header");
      return false;
    }
    const Bytes headerBytes = read_(logged->second, kHeaderSize);
    if (headerBytes.size() < kHeaderSize || headerMagic(headerBytes.data()) != kFileMagic) {
      fileFinding("logged header is damaged");
      return false;
    }
    // From here on the block bounds, root page and change count are those of the logged header.
    header_ = FileHeader::decode(headerBytes.data());
    return true;
  }

  // Returns false only when the bounds cannot be used for a walk. A misplaced log start is
  // reported but still gives true, since finding pages does not depend on it.
  bool checkBlocks() {
    bool sound = true;
    // Class 0 has no slots. Its end serves as the lower limit for block 1 in the overlap test
    // below, so it has to be 0.
    if (header_.blockStart[0] != 0 || header_.blockEnd[0] != 0) {
      fileFinding("block bounds of class 0 are not 0");
      sound = false;
    }
    for (int c = 1; c <= kSizeClasses; ++c) {
      const std::int32_t start = header_.blockStart[c];
      const std::int32_t end = header_.blockEnd[c];
      const std::string name = "block " + std::to_string(c);
      if (start < 0 || end < start) {
        fileFinding(name + " has bounds " + std::to_string(start) + ".." + std::to_string(end));
        sound = false;
        continue;
      }
      // Bounds 10..19 in class 3 make three slots; 10..18 leave a remainder of 2 and are reported.
      if ((end - start) % c != 0) {
        fileFinding(name + " is not a whole number of slots");
        sound = false;
      }
      // Compared with the class directly below, even if either block is empty, so the bounds never
      // step back from one class to the next.
      if (header_.blockEnd[c - 1] > start) {
        fileFinding(name + " overlaps the block below it");
        sound = false;
      }
    }
    if (!sound) return false;
    // Worked out in 64 bits: damaged bounds must not wrap around to a small end.
    std::uint64_t dataEnd = kHeaderSize;
    // With the bounds in ascending order, the highest class that has slots ends last in the file.
    // If none has any, the data ends right behind the header.
    for (int c = kSizeClasses; c >= 1; --c) {
      if (header_.blockEnd[c] > header_.blockStart[c]) {
        dataEnd = static_cast<std::uint64_t>(pageOffset(header_.blockEnd[c]));
        break;
      }
    }
    if (dataEnd > fileSize_) {
      fileFinding("data end " + std::to_string(dataEnd) + " lies beyond the end of the file (" +
                  std::to_string(fileSize_) + ")");
      return false;
    }
    if (report_.logPending) {
      if (diskLogStart_ < dataEnd) fileFinding("the log starts inside the data");
    } else if (header_.logStart != dataEnd) {
      fileFinding("closed log at " + std::to_string(header_.logStart) + ", not at the data end " +
                  std::to_string(dataEnd));
    }
    return true;
  }

  // Size class of the slot that starts at `page`, 0 when no block has one there.
  int slotClass(std::int32_t page) const {
    for (int c = 1; c <= kSizeClasses; ++c) {
      // Blocks do not overlap once checkBlocks has passed, so the first block containing the page
      // settles the answer. With block 3 at 10..19, page 13 gives 3 and page 14, inside a slot,
      // gives 0.
      if (page >= header_.blockStart[c] && page < header_.blockEnd[c]) {
        return (page - header_.blockStart[c]) % c == 0 ? c : 0;
      }
    }
    return 0;
  }

  // `low` is the key of the entry that leads here (the page's first key must
  // equal it); every key must stay below `high`.
  // Levels step down by one, so the recursion is at most 256 deep.
  void walk(std::int32_t page, int expectedLevel, const Key& low, const std::optional<Key>& high) {
    // Marked before anything else is tested, so a damaged tree that loops back on itself ends
    // here, and a page that fails a later test is not reported again as a hole.
    if (!visited_.insert(page).second) {
      finding(page, "reached twice");
      return;
    }
    const int c = slotClass(page);
    if (c == 0) {
      finding(page, "not at a slot of any block");
      return;
    }
    const std::uint64_t home = static_cast<std::uint64_t>(pageOffset(page));
    // A page with an image in the pending log is read from there, since its home slot may still
    // hold the older state; otherwise it is read from its home offset.
    const auto logged = logMap_.find(static_cast<std::uint32_t>(home));
    const std::uint64_t from = logged == logMap_.end() ? home : logged->second;
    const std::size_t slotSize = static_cast<std::size_t>(c) * kPageUnit;
    const Bytes slot = read_(from, slotSize);
    if (slot.size() < slotSize) {
      finding(page, "slot reaches beyond the end of the file");
      return;
    }
    ++report_.pages;
    if (runtime::loadLittle32(slot.data()) != home) {
      finding(page,
              "image names home offset " + std::to_string(runtime::loadLittle32(slot.data())));
    }
    // Declared before the tree that is given its address, so that it is destroyed after it.
    RecordNode nil;
    RecordTree records(&nil);
    std::uint8_t level = 0;
    std::int32_t sizeBound = 0;
    try {
      decodePageImage(slot, records, level, sizeBound);
    } catch (const DecodeFailure& failure) {
      finding(page, "does not decode (store line " + std::to_string(failure.line) + ")");
      return;
    }
    // A page at the wrong level is not followed further. This is what bounds the recursion,
    // because each child must lie exactly one level lower.
    if (expectedLevel >= 0 && level != expectedLevel) {
      finding(page,
              "level " + std::to_string(level) + ", expected " + std::to_string(expectedLevel));
      return;
    }
    if (expectedLevel < 0) report_.depth = level + 1;
    if (records.empty()) {
      finding(page, "holds no records");
      return;
    }

    // Recomputes the size bound from the page header and the cost of each record, for comparison
    // with the stored one after the loop.
    std::int32_t expectedBound = kPageHeaderSize;
    const RecordNode* previous = nullptr;
    for (const RecordNode* node = records.first(); node != nullptr; node = records.next(node)) {
      expectedBound += sizeBoundCost(*node, level);
      if (node->recordLength() >= kRecordLengthLimit) {
        finding(page, "record of " + std::to_string(node->recordLength()) + " bytes");
      }
      // Equal keys count as a finding too: the order must be strict.
      if (previous && compareKeys(previous->key(), node->key()) >= 0) {
        finding(page, "key " + hexKey(node->key()) + " not above " + hexKey(previous->key()));
      }
      if (high && compareKeys(node->key(), *high) >= 0) {
        finding(page,
                "key " + hexKey(node->key()) + " not below the next separator " + hexKey(*high));
      }
      if (level > 0 && node->recordLength() != node->keyLength()) {
        finding(page, "separator " + hexKey(node->key()) + " carries data");
      }
      previous = node;
    }
    // Together with the strict order above, a first key equal to the separator also puts every
    // other key of the page above it.
    const RecordNode* first = records.first();
    if (compareKeys(first->key(), low) != 0) {
      finding(page,
              "first key " + hexKey(first->key()) + " differs from its separator " + hexKey(low));
    }
    if (sizeBound != expectedBound) {
      finding(page, "size bound " + std::to_string(sizeBound) + ", records need " +
                        std::to_string(expectedBound));
    }

    if (level == 0) {
      checkLeafOrder(page, records);
      return;
    }
    for (const RecordNode* node = records.first(); node != nullptr; node = records.next(node)) {
      const RecordNode* next = records.next(node);
      // The last child inherits the page's own limit. For separators "", "g" and "p" under a limit
      // of "z", the children's keys must stay below "g", "p" and "z"; along the right edge of the
      // tree there is no limit at all.
      std::optional<Key> childHigh = high;
      if (next) childHigh = Key(next->key().begin(), next->key().end());
      walk(node->child, level - 1, Key(node->key().begin(), node->key().end()), childHigh);
    }
  }

  // The walk goes down the children in key order, so leaves arrive here from left to right and one
  // remembered key is enough to compare neighbours. The caller has already turned away a page
  // without records, so first and last exist. A leaf that failed earlier never gets here: the next
  // one is compared with the last leaf that did, or is held to the rule for the first leaf if
  // there was none.
  void checkLeafOrder(std::int32_t page, const RecordTree& records) {
    const RecordNode* first = records.first();
    if (!seenLeaf_) {
      if (first->keyLength() != 0 || first->recordLength() != 0) {
        finding(page, "the file does not start with the empty record");
      }
    } else if (compareKeys(lastLeafKey_, first->key()) >= 0) {
      finding(page, "first key " + hexKey(first->key()) + " not above the previous leaf's last " +
                        hexKey(lastLeafKey_));
    }
    // The empty record opens the first leaf and is not one of the file's records.
    const bool opensFile = !seenLeaf_ && first->keyLength() == 0;
    // An opening leaf of 5 records, the empty one included, adds 4; a later leaf of 5 adds 5.
    report_.records += records.count() - (opensFile ? 1 : 0);
    seenLeaf_ = true;
    const RecordNode* last = records.last();
    lastLeafKey_.assign(last->key().begin(), last->key().end());
  }

  // Must run after the walk. When the walk stops at a damaged index page, the pages reachable only
  // through it were never visited and are listed here as well, so one fault can bring many
  // findings.
  void checkNoHoles() {
    for (int c = 1; c <= kSizeClasses; ++c) {
      for (std::int32_t p = header_.blockStart[c]; p < header_.blockEnd[c]; p += c) {
        if (!visited_.count(p)) finding(p, "slot of block " + std::to_string(c) + " holds no page");
      }
    }
  }

  ReadBytes read_;
  std::uint64_t fileSize_;
  const IntegrityOptions& options_;
  IntegrityReport report_;
  FileHeader header_;
  // Home offset to the position of its image in the log; empty when no log is pending.
  std::map<std::uint32_t, std::uint64_t> logMap_;
  std::set<std::int32_t> visited_;
  // Last key of the leaf checked most recently; it has meaning only once seenLeaf_ is set.
  Key lastLeafKey_;
  bool seenLeaf_ = false;
  std::uint64_t diskLogStart_ = 0;
};

// Deciphers the whole 64-byte units of `bytes` read at a 64-byte offset.
void decipher(const std::optional<OwnerCipher>& cipher, Bytes& bytes) {
  if (!cipher) return;
  // A tail shorter than a unit stays as it was read: of 100 bytes, the first 64 are deciphered and
  // the other 36 left alone.
  const std::size_t whole = bytes.size() / OwnerCipher::kUnit * OwnerCipher::kUnit;
  cipher->decipher(bytes.data(), whole);
}

std::optional<OwnerCipher> cipherFor(const IntegrityOptions& options) {
  if (options.owner.empty()) return std::nullopt;
  return OwnerCipher(options.owner);
}

}  // namespace

std::string IntegrityReport::describe() const {
  std::string text;
  for (const auto& f : findings) {
    if (f.page >= 0) text += "page " + std::to_string(f.page) + ": ";
    text += f.message + "\n";
  }
  return text;
}

IntegrityReport checkIntegrityOfImage(std::span<const std::uint8_t> file,
                                      const IntegrityOptions& options) {
  const auto cipher = cipherFor(options);
  const ReadBytes read = [&](std::uint64_t offset, std::size_t length) {
    Bytes bytes;
    if (offset < file.size()) {
      // Clipped at the end of the image: a request for 512 bytes at offset 960 of a 1000-byte
      // image returns 40. An offset at or past the end returns none, and Checker reports the
      // shortage.
      const std::size_t n = std::min<std::size_t>(length, file.size() - offset);
      bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(offset),
                   file.begin() + static_cast<std::ptrdiff_t>(offset + n));
    }
    decipher(cipher, bytes);
    return bytes;
  };
  return Checker(read, file.size(), options).run();
}

IntegrityReport checkIntegrity(const std::string& path, const IntegrityOptions& options) {
  namespace OpenMode = platform::OpenMode;
  IntegrityReport failed;
  platform::FileError error = platform::FileError::kNone;
  auto file =
      platform::FileSystem::current().open(path, OpenMode::kRead | OpenMode::kDenyNone, &error);
  if (!file) {
    failed.findings.push_back({-1, "cannot open " + path + " (error " +
                                       std::to_string(platform::errorCodeOf(error)) + ")"});
    return failed;
  }
  // Hold a reader slot, moving on past slots that other readers hold.
  std::optional<std::uint64_t> slot;
  // One pass over all slots without waiting; whatever the error, the next slot is tried. The loop
  // below tells a held lock from a real failure.
  for (std::uint32_t attempt = 0; attempt < kReaderSlots && !slot; ++attempt) {
    if (file->lock(kLockBase + attempt, 1, false) == platform::FileError::kNone) {
      slot = kLockBase + attempt;
    }
  }
  // Every slot taken: a writer holds the range. It is waited for as the
  // store waits, and no longer: it may have been stopped.
  platform::Clock& clock = platform::Clock::current();
  const std::int64_t deadline = clock.milliseconds() + OsFile::lockWait().count();
  // The lock is tried before the clock is looked at, so even a wait of zero gets one more attempt.
  // Both early returns leave with no slot held, so there is nothing to unlock.
  while (!slot) {
    const platform::FileError lockError = file->lock(kLockBase, 1, false);
    if (lockError == platform::FileError::kNone) {
      slot = kLockBase;
    } else if (lockError != platform::FileError::kLockViolation) {
      failed.findings.push_back({-1, "cannot take a reader slot of " + path});
      return failed;
    } else if (clock.milliseconds() >= deadline) {
      failed.findings.push_back({-1, heldDataFileText(path)});
      return failed;
    } else {
      clock.sleep(10);
    }
  }
  // Asked for only once the slot is held, so that the size and the pages read afterwards belong to
  // the same state of the file.
  const std::int64_t size = file->size(&error);
  IntegrityReport report;
  if (size < 0) {
    report.findings.push_back({-1, "cannot read the size of " + path});
  } else {
    const auto cipher = cipherFor(options);
    const ReadBytes read = [&](std::uint64_t offset, std::size_t length) {
      Bytes bytes(length);
      std::size_t done = 0;
      // A read may deliver less than asked, so it is repeated until the length is reached. An
      // error or a read of 0 bytes ends it, and the result is cut to what arrived; Checker sees
      // both as a short read.
      while (done < length) {
        const auto got = file->read(offset + done, bytes.data() + done, length - done);
        if (got.error != platform::FileError::kNone || got.bytes == 0) break;
        done += got.bytes;
      }
      bytes.resize(done);
      decipher(cipher, bytes);
      return bytes;
    };
    report = Checker(read, static_cast<std::uint64_t>(size), options).run();
  }
  // Reached whether or not the size could be read, so the slot is given back in both cases.
  file->unlock(*slot, 1);
  return report;
}

}  // namespace vellico::store
