/*
 * Gathers what a write transaction touches in one record per process and stores it in WHOLE as log
 * rows, then turns such rows back into an answer about what changed between two stamps. A
 * transaction calls beginChangeRecord, noteTouched per item, writeChangeEntry before its commit,
 * and endChangeRecord. A reader passes the rows from readChangeEntries to touchedBetween, which
 * gives up at the first gap. Rows pass through the table's shared record buffer, so each step here
 * overwrites what the buffer held.
 */
#include "repository/change_log.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "repository/whole_items.h"
#include "repository/whole_table.h"
#include "runtime/byte_order.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "store/operations.h"
#include "store/read_pass.h"

namespace vellico::repository {
namespace {

using runtime::lastError;

// An entry's list: the kind and the record number (little-endian) of each
// item, 40 to a row; the kind in lower case for one whose parent and place
// the commit kept.
constexpr std::size_t kItemBytes = 5;

// Items stay in the order first noted; `seen` finds an item's index again, so a repeated note
// updates it instead of adding a second.
struct Record {
  bool active = false;
  std::uint32_t placesBefore = 0;
  std::vector<TouchedItem> items;
  std::unordered_map<std::uint64_t, std::size_t> seen;  // index into items
};

Record& record() {
  static Record current;
  return current;
}

// The kind sits above the 32 bits of the link, so folder 7 and bookmark 7 get different keys.
// keptPlace is left out because it does not tell items apart.
std::uint64_t keyOf(const TouchedItem& item) {
  return (std::uint64_t{static_cast<std::uint8_t>(item.kind)} << 32) | item.link;
}

void setRowKey(std::uint32_t link, std::uint32_t piece) {
  setWholeRowKey(kWholeLogKind, link, piece);
}

bool isLogRow() {
  return wholeRecord[kWhlKind.offset] == kWholeLogKind;
}

// The keys (link, piece) of the log's rows from `link` on while `wanted`
// says so, read through the key.
template <typename Wanted>
int rowsFrom(std::uint32_t link, Wanted wanted,
             std::vector<std::pair<std::uint32_t, std::uint32_t>>& rows) {
  setRowKey(link, 0);
  store::SetKeyAtValue(whlKeyLink, whlKeyLink);
  if (lastError() != 0) return lastError();
  for (;;) {
    store::Next(wholeTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) return lastError();
    if (!isLogRow()) break;
    const std::uint32_t at = whlNumber(kWhlLink);
    // The walk stops at the first refusal, so `wanted` must hold for an unbroken run of links
    // starting at `link`.
    if (!wanted(at)) break;
    rows.emplace_back(at, whlNumber(kWhlPiece));
  }
  // Running off the end of the table is a normal end here; its error must not linger for the
  // caller's next lastError().
  runtime::errorState().clear();
  return 0;
}

// Works from keys gathered beforehand, so no row is deleted while rowsFrom is still walking the
// key. Each row is fetched first to make it the one Delete acts on.
int deleteRows(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rows) {
  for (const auto& [link, piece] : rows) {
    setRowKey(link, piece);
    store::GetByKey(wholeTable, whlKeyLink);
    if (lastError() == 0) store::Delete(wholeTable);
    if (lastError() != 0) return lastError();
  }
  return 0;
}

double nowMilliseconds() {
  using namespace std::chrono;
  return static_cast<double>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

// Recording is on even when this returns an error, so endChangeRecord is needed on that path too.
int beginChangeRecord() {
  Record& current = record();
  current.items.clear();
  current.seen.clear();
  current.active = true;
  current.placesBefore = 0;
  wholeRecord.fill(' ');
  wholeRecord[kWhlKind.offset] = kWholeSequenceKind;
  setWhlNumber(kWhlLink, 0);
  setWhlNumber(kWhlPiece, 0);
  store::GetByKey(wholeTable, whlKeyLink);
  const int error = lastError();
  // No sequence row yet means no place was handed out, so placesBefore stays 0 and this is no
  // failure.
  if (error == ErrorCode::kRecordNotFound || error == ErrorCode::kRecordNotAvailable) {
    runtime::errorState().clear();
    return 0;
  }
  if (error == 0) current.placesBefore = whlNumber(kWhlPlace);
  return error;
}

void endChangeRecord() {
  Record& current = record();
  current.items.clear();
  current.seen.clear();
  current.active = false;
}

void noteTouched(char kind, std::uint32_t link, bool keptPlace) {
  Record& current = record();
  // The list may grow to kMostLoggedItems + 1 and then stops; that one extra item is how
  // writeChangeEntry sees that the bound was passed.
  if (!current.active) return;
  // Past the bound the entry says "everything": no need to keep more.
  if (current.items.size() > kMostLoggedItems) return;
  const TouchedItem item{kind, link, keptPlace};
  const auto [at, added] = current.seen.emplace(keyOf(item), current.items.size());
  if (added) {
    current.items.push_back(item);
  } else {
    // One write that moved the item settles it: a later write that keeps the place cannot turn the
    // flag back to true.
    current.items[at->second].keptPlace = current.items[at->second].keptPlace && keptPlace;
  }
}

bool changeRecordEmpty() {
  return record().items.empty();
}

std::uint64_t countAfterCommit(std::uint64_t before) {
  // A file that never had a root gets one with count 1, which its first
  // commit raises.
  return before == 0 ? 2 : before + 1;
}

// With counts 10, 20, 30 before the commit the entry is keyed 31 and holds 10 and 20 as the counts
// it starts from.
int writeChangeEntry(const ChangeStamp& before, bool folderCommitted, bool bookmarksCommitted) {
  const std::vector<TouchedItem>& items = record().items;
  const auto key = static_cast<std::uint32_t>(countAfterCommit(before.counts.at(2)));

  // Rows at or past this key are from a file whose count went back (made
  // again): they can never chain and would stand in the way.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stale;
  int error = rowsFrom(
      key, [](std::uint32_t) { return true; }, stale);
  // For key 600 this is 88: links up to 88 go, and 89 to 599 with the new entry make 512.
  const std::uint32_t oldest = key > kLoggedCommits ? key - kLoggedCommits : 0;
  if (error == 0 && oldest > 0)
    error = rowsFrom(
        0, [oldest](std::uint32_t link) { return link <= oldest; }, stale);
  // Deleting comes before the new row is filled in, since it uses the same record buffer, and
  // before Add, since a stale row may hold the very key about to be added.
  if (error == 0) error = deleteRows(stale);
  if (error != 0) return error;

  std::uint8_t flags = 0;
  if (folderCommitted) flags |= kLoggedFolderCommitted;
  if (bookmarksCommitted) flags |= kLoggedBookmarksCommitted;
  std::string list;
  if (items.size() > kMostLoggedItems) {
    flags |= kLoggedEverything;
  } else {
    list.reserve(items.size() * kItemBytes);
    for (const TouchedItem& item : items) {
      list += item.keptPlace
                  ? static_cast<char>(std::tolower(static_cast<unsigned char>(item.kind)))
                  : item.kind;
      std::uint8_t number[4];
      runtime::storeLittle32(number, item.link);
      list.append(reinterpret_cast<const char*>(number), sizeof number);
    }
  }
  // Rounded down to whole items, so no item is split across two rows.
  constexpr std::size_t kPerRow = kWholeTextWidth / kItemBytes * kItemBytes;
  // An empty list still needs one row, because piece 0 carries the counts and flags. At 200 bytes
  // a row, 85 items (425 bytes) take 3 rows.
  const std::size_t rows = list.empty() ? 1 : (list.size() + kPerRow - 1) / kPerRow;
  for (std::size_t piece = 0; piece < rows; ++piece) {
    setRowKey(key, static_cast<std::uint32_t>(piece));
    // Only piece 0 has the entry's head, in fields borrowed from other kinds of row: parent and
    // place hold the FOLDER and VELLIC counts, the changed date holds placesBefore as a plain
    // number.
    if (piece == 0) {
      setWhlNumber(kWhlParent, static_cast<std::uint32_t>(before.counts.at(0)));
      setWhlNumber(kWhlPlace, static_cast<std::uint32_t>(before.counts.at(1)));
      setWhlByte(kWhlFlags, flags);
      setWhlDate(kWhlAdded, nowMilliseconds());
      setWhlDate(kWhlChanged, record().placesBefore);
      setWhlNumber(kWhlLength, static_cast<std::uint32_t>(list.size()));
    }
    const std::size_t from = piece * kPerRow;
    if (from < list.size())
      std::memcpy(wholeRecord.data() + kWhlText.offset, list.data() + from,
                  std::min(kPerRow, list.size() - from));
    store::Add(wholeTable);
    if ((error = lastError()) != 0) return error;
  }
  return 0;
}

// Pass `entries` empty: the first head row closes whatever entry is last in it.
int readChangeEntries(std::uint32_t from, std::uint32_t to, std::vector<ChangeEntry>& entries) {
  const store::ReadPass pass(wholeTable);
  setRowKey(from + 1, 0);
  store::SetKeyAtValue(whlKeyLink, whlKeyLink);
  if (lastError() != 0) return lastError();
  std::string list;
  std::uint32_t length = 0;
  // Closes the entry being collected, once its last piece is in: at the next head row and again
  // after the loop.
  const auto finish = [&] {
    if (entries.empty()) return;
    // A list cut short or of another shape cannot say all that changed.
    entries.back().listWhole = list.size() == length && list.size() % kItemBytes == 0;
    std::vector<TouchedItem>& touched = entries.back().touched;
    for (std::size_t at = 0; at + kItemBytes <= list.size(); at += kItemBytes) {
      const auto kind = static_cast<unsigned char>(list[at]);
      touched.push_back(
          {static_cast<char>(std::toupper(kind)),
           runtime::loadLittle32(reinterpret_cast<const std::uint8_t*>(list.data()) + at + 1),
           std::islower(kind) != 0});
    }
    list.clear();
  };
  for (;;) {
    store::Next(wholeTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) return lastError();
    if (!isLogRow() || whlNumber(kWhlLink) > to) break;
    const std::uint32_t piece = whlNumber(kWhlPiece);
    const std::string_view text = whlText().text();
    if (piece == 0) {
      finish();
      ChangeEntry entry;
      entry.wholeAfter = whlNumber(kWhlLink);
      entry.folderBefore = whlNumber(kWhlParent);
      entry.bookmarksBefore = whlNumber(kWhlPlace);
      entry.flags = whlByte(kWhlFlags);
      entry.placesBefore = static_cast<std::uint32_t>(whlDate(kWhlChanged));
      entries.push_back(std::move(entry));
      length = whlNumber(kWhlLength);
      // The stored length keeps the unused rest of the text field from being read as items.
      list.assign(text.substr(0, std::min<std::size_t>(length, text.size())));
    } else if (!entries.empty() && entries.back().wholeAfter == whlNumber(kWhlLink) &&
               list.size() < length) {
      list += text.substr(0, std::min<std::size_t>(length - list.size(), text.size()));
    }
  }
  finish();
  runtime::errorState().clear();
  return 0;
}

std::optional<TouchedSince> touchedBetween(const std::vector<ChangeEntry>& entries,
                                           const ChangeStamp& from, const ChangeStamp& to) {
  if (from.counts.size() != 3 || to.counts.size() != 3) return std::nullopt;
  std::uint64_t folder = from.counts[0];
  std::uint64_t bookmarks = from.counts[1];
  std::uint64_t whole = from.counts[2];
  TouchedSince touched;
  if (!entries.empty()) touched.placesBefore = entries.front().placesBefore;
  std::unordered_map<std::uint64_t, std::size_t> seen;  // index into touched.items
  for (const ChangeEntry& entry : entries) {
    // Each entry must start exactly where the one before ended. From 10, 20, 30, an entry keyed 31
    // that committed only FOLDER leads to 11, 20, 31, so the next must be keyed 32 and start from
    // 11 and 20.
    if (entry.wholeAfter != countAfterCommit(whole) || entry.folderBefore != folder ||
        entry.bookmarksBefore != bookmarks || (entry.flags & kLoggedEverything) != 0 ||
        !entry.listWhole)
      return std::nullopt;
    whole = entry.wholeAfter;
    if (entry.flags & kLoggedFolderCommitted) folder = countAfterCommit(folder);
    if (entry.flags & kLoggedBookmarksCommitted) bookmarks = countAfterCommit(bookmarks);
    for (const TouchedItem& item : entry.touched) {
      if (item.kind != kWholeFolderKind && item.kind != kWholeBookmarkKind) return std::nullopt;
      const auto [at, added] = seen.emplace(keyOf(item), touched.items.size());
      if (added) {
        touched.items.push_back(item);
      } else {
        touched.items[at->second].keptPlace = touched.items[at->second].keptPlace && item.keptPlace;
      }
    }
  }
  // Catches commits after the last entry, and those that raised only FOLDER or VELLIC. Without
  // entries, only equal stamps pass.
  if (folder != to.counts[0] || bookmarks != to.counts[1] || whole != to.counts[2])
    return std::nullopt;
  return touched;
}

}  // namespace vellico::repository
