// The change log kept in WHOLE (rows of kind "L", repository/whole_table.h):
// one entry per commit of the repository, written in the commit's own
// transaction, that says which folders and bookmarks it touched and how it
// moved each data file's change count. A holder of a snapshot reads the
// entries after its stamp and, when they join up without a gap from its
// stamp to the files' counts now, re-reads only what they name.
//
// Any commit made without an entry (a program or an older copy that does
// not know the log, the store's tools, a key rebuild) leaves a gap, and
// with it no answer but "everything".
//
// While a write transaction records (beginChangeRecord), every item written
// or deleted in WHOLE is noted; the repository notes the others it knows
// the values of have changed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "repository/bookmark_values.h"

namespace vellico::repository {

// How many commits the log reaches back: older entries are dropped by the
// commits that follow.
inline constexpr std::uint32_t kLoggedCommits = 512;
// A commit that touches more than this many folders and bookmarks logs
// "everything" instead of its list.
inline constexpr std::size_t kMostLoggedItems = 1000;

struct TouchedItem {
  char kind = 0;  // kWholeFolderKind or kWholeBookmarkKind
  std::uint32_t link = 0;
  // Every write of it kept its parent and place: it was there before, and
  // stands where it stood among the items not touched.
  bool keptPlace = false;
  bool operator==(const TouchedItem&) const = default;
};

// --- recording, inside a write transaction

// Starts recording for the transaction under way, forgetting what was noted,
// and reads the next place to hand out as it stands before it. Returns the
// store's error code. REQUIRES: a write transaction that holds WHOLE.
int beginChangeRecord();
// Stops recording and forgets.
void endChangeRecord();
// Notes a folder or bookmark whose values the transaction changes, and
// whether this write kept its parent and place; does nothing while not
// recording.
void noteTouched(char kind, std::uint32_t link, bool keptPlace = false);
bool changeRecordEmpty();

// Adds the transaction's entry, keyed by WHOLE's change count after the
// commit, and drops the entries the log no longer keeps. `before` is the
// files' stamp (FOLDER, VELLIC, WHOLE) read under the transaction's locks;
// the flags say whether the commit writes FOLDER and VELLIC. Returns the
// store's error code. REQUIRES: a write transaction that holds WHOLE.
int writeChangeEntry(const ChangeStamp& before, bool folderCommitted, bool bookmarksCommitted);

// The change counts a commit leaves in a file that had `before` and is
// written by it.
std::uint64_t countAfterCommit(std::uint64_t before);

// --- reading

struct ChangeEntry {
  std::uint32_t wholeAfter = 0;  // the key: WHOLE's count after the commit
  std::uint32_t folderBefore = 0;
  std::uint32_t bookmarksBefore = 0;
  std::uint8_t flags = 0;
  std::uint32_t placesBefore = 0;  // the next place to hand out before the commit
  std::vector<TouchedItem> touched;
  bool listWhole = true;  // every piece of the list was there
};

inline constexpr std::uint8_t kLoggedFolderCommitted = 1;
inline constexpr std::uint8_t kLoggedBookmarksCommitted = 2;
inline constexpr std::uint8_t kLoggedEverything = 4;

// The entries keyed after `from` up to `to`, in order. Returns the store's
// error code. REQUIRES: WHOLE open.
int readChangeEntries(std::uint32_t from, std::uint32_t to, std::vector<ChangeEntry>& entries);

struct TouchedSince {
  std::vector<TouchedItem> items;  // each once
  // The next place to hand out at the first stamp: an item whose place is
  // at or after it was placed since, and so was every item placed after it.
  std::uint32_t placesBefore = 0;
};

// What the entries say was touched from stamp `from` to stamp `to` (both
// FOLDER, VELLIC, WHOLE); nothing when they do not lead from one to the
// other without a gap, or one of them logged everything.
std::optional<TouchedSince> touchedBetween(const std::vector<ChangeEntry>& entries,
                                           const ChangeStamp& from, const ChangeStamp& to);

}  // namespace vellico::repository
