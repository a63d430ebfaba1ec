// One open data file: its OS file, header copy, page cache, slots and locks.
//
// Operations of the upper layer run from their first header check to
// `endOperation`. When other processes may write the file, the header check
// takes a lock (a reader slot in reader mode, else the writer range) that
// `endOperation` releases, and re-reads the header: a raised `changeCount`
// means another process committed, and every cached page is dropped. A file
// nobody else may write reads its header once per opening (and after a
// rollback).
//
// Lock states of one opening:
//   none --checkHeader--> reader slot (reader mode) | writer range --endOperation--> none
// Reader mode: on at open for read-only access; `beginWriting` ends the
// current operation and leaves it, `endWriting` ends it and enters it.
//
// Open modes: access in bits 0-1 (0 read, 1 write, 2 both), sharing in bits
// 4-6 (0x00 compatible, 0x10 deny all, 0x20 deny write, 0x30 deny read, 0x40
// deny none), 0x100 create. Compatible and deny-none let other openers read
// and write; the three deny modes let them do neither. Creating opens the
// file for this opener alone, for reading and writing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/file/file_header.h"
#include "store/file/os_file.h"
#include "store/file/page_cache.h"
#include "store/file/size_class_slots.h"
#include "store/internal_error.h"
#include "store/page/page_image.h"
#include "store/page/page_source.h"
#include "store/page/record_node.h"

namespace vellico::store {

class Transaction;

namespace StoreMode {
inline constexpr std::uint32_t kAccessMask = 0x03;
inline constexpr std::uint32_t kRead = 0x00;
inline constexpr std::uint32_t kSharingMask = 0x70;
inline constexpr std::uint32_t kDenyWrite = 0x20;
inline constexpr std::uint32_t kCreate = 0x100;
}  // namespace StoreMode

class StoreFile final : public PageSource, private SlotHost {
 public:
  StoreFile();
  // Takes this opening's reader slot instead of the clock's.
  explicit StoreFile(std::uint32_t readerSlot);
  ~StoreFile() override;
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  // Opens `name` with the runtime's open `mode`; a non-empty `owner` turns
  // the cipher on. 5 also for sharing violations, 36 for a short header or a
  // wrong magic (also in the header a pending log holds) or blocks that end
  // past the end of the file, 5 for a pending log
  // whose transaction's control file another process holds past the wait
  // (the file is then left closed). The open ends its own operation, so it
  // holds no lock afterwards.
  int open(const std::string& name, std::uint32_t mode, std::string_view owner = {});
  // Ends the operation (which commits), drops the cache, closes the file.
  // Returns the commit's error.
  int close();

  void beginWriting();
  void endWriting();
  // Commits, then releases the operation's lock. Returns the commit's error.
  int endOperation();

  // REQUIRES: writer mode. The next record number, as its 4 stored
  // (big-endian) bytes.
  std::array<std::uint8_t, 4> nextRecordNumber();
  void setRecordNumber(const std::array<std::uint8_t, 4>& number);
  std::array<std::uint8_t, 4> lastRecordNumber() const { return header_.lastRecordNumber; }
  // Table and record holds of the upper layer; never wait (33 when held elsewhere).
  int lockNumber(std::uint32_t n);
  void unlockNumber(std::uint32_t n);
  // Cuts the file at its data end, dropping what old logs left behind.
  void truncate();
  // Deletes the file; its changes are forgotten. Returns 0 or the system's error.
  int removeFile();
  // Rollback: forgets every change since the last commit.
  void discardChanges();

  // PageSource
  // False when it failed: 32 in the open's error when another process held
  // the file past the lock wait, 36 for a bad header, 5 for a pending log
  // that cannot be decided.
  bool checkHeader() override;
  // Held past the wait: "another Vellico process holds the data files";
  // a bad header: the file's damage; else the internal error `line`.
  [[noreturn]] void headerCheckFailed(int line) override;
  // "damaged data file: PATH".
  [[noreturn]] void damaged(int line) override { damagedDataFile(name_, line); }
  CachedPage* fetchPage(std::int32_t pageNumber) override;
  CachedPage* newPage(std::uint8_t level) override;
  void markPageChanged(CachedPage& page) override;
  void freePage(CachedPage& page) override;
  void setChanged() override { changed_ = true; }
  bool readerMode() const override { return readerMode_; }
  std::int32_t rootPage() const override { return header_.rootPage; }
  void setRootPage(std::int32_t page) override { header_.rootPage = page; }
  std::int32_t changeCount() const override { return header_.changeCount; }
  void setChangeCount(std::int32_t count) override { header_.changeCount = count; }
  RecordNode* nilNode() override { return &nil_; }

  const std::string& name() const { return name_; }
  bool isOpen() const { return isOpen_; }
  // Which records pages loaded from now on may hold packed (the table
  // layer names its data records); none by default.
  void setPackableKey(PackableKey packable) { packableKey_ = packable; }
  bool changed() const { return changed_; }
  bool othersMayWrite() const { return othersMayWrite_; }
  bool denyWriteMode() const { return denyWriteMode_; }
  const FileHeader& header() const { return header_; }
  OsFile& osFile() { return osFile_; }
  PageCache& cache() { return cache_; }
  SizeClassSlots& slots() { return slots_; }
  // Renumbers a page and fixes the reference to it (root or parent entry).
  void movePage(std::int32_t from, std::int32_t to) override;

 private:
  friend class CommitLog;
  friend class Transaction;

  // SlotHost
  FileHeader& slotHeader() override { return header_; }
  std::int32_t takeTemporaryPage() override { return --nextTempPage_; }

  // The end of the farthest write of the commit in progress: its log.
  // REQUIRES: the log bounds are set and every changed page has its slot.
  std::uint64_t commitWriteEnd() const;
  // Called by the commit before its first write (same REQUIREs): keeps the
  // physical file ahead of what commits need, so that their flushes seldom
  // carry a new file size.
  void padAheadOfCommit();
  // Parent entries found by movePage, kept only while a commit gives the
  // changed pages their slots: then records are neither inserted nor
  // removed, so a page keeps its parent entry, and both pages are changed
  // pages that stay resident. A page moved again needs no descent.
  struct ParentEntry {
    CachedPage* parent;
    RecordNode* entry;
  };
  void beginRelocation();
  void endRelocation();

  // After the first header check of an open: the file reaches the data end
  // its header names (else 36 in `headerError_`).
  bool holdsItsData();
  void dropPages();
  void releaseOperationLock();
  void resetToClosed();

  OsFile osFile_;
  std::string name_;
  bool othersMayWrite_ = false;
  bool denyWriteMode_ = false;
  bool readerMode_ = false;
  bool isOpen_ = false;
  bool changed_ = false;
  bool operationLocked_ = false;
  bool lockedAsReader_ = false;
  bool holdsOperationLock_ = false;
  std::uint32_t commitDataEnd_ = 0;
  // The header as last read from or written to the disk: the state a commit
  // must leave whole until its commit point, whatever the operations since
  // have done to the blocks in `header_`.
  FileHeader committedHeader_;
  std::int32_t nextTempPage_ = 0;
  FileHeader header_;
  RecordNode nil_;
  PageCache cache_;
  SizeClassSlots slots_;
  // Home offset -> log offset of the images of a pending log read through.
  std::map<std::uint32_t, std::uint32_t> logMap_;
  // Why the last header check failed: 36 bad header, 5 undecidable log, or a lock error.
  int headerError_ = 0;
  // The file had a header when it was last read (or since written).
  bool headerOnDisk_ = false;
  // The last header bytes read that passed the checks, and their decoding:
  // every operation on a shared file reads the header, and while no one
  // commits the bytes stay the same.
  FileHeader::Bytes lastGoodBytes_{};
  FileHeader lastGoodHeader_;
  bool lastGoodKnown_ = false;
  PackableKey packableKey_ = nullptr;
  // The pending log on the disk that the last header check dealt with.
  bool pendingSeen_ = false;
  std::uint32_t seenLogStart_ = 0;
  std::uint32_t seenLogEnd_ = 0;
  std::int32_t seenChangeCount_ = 0;
  // A pending log this opening could not finish: no commit until it is.
  int unfinishedLogError_ = 0;
  bool relocating_ = false;
  std::unordered_map<const CachedPage*, ParentEntry> parentEntries_;
  // Transaction membership.
  Transaction* transaction_ = nullptr;
  bool listed_ = false;
};

}  // namespace vellico::store
