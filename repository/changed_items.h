// The folders and bookmarks that the change log names, read again by record
// number and given as load() gives them: whole texts, folder, parent and
// place among the parent's folders and bookmarks after the change. One that
// is no longer there goes to the deleted lists.
#pragma once

#include <vector>

#include "repository/change_log.h"
#include "repository/snapshot_changes.h"

namespace vellico::repository {

enum class ChangedItemsRead {
  kDone,
  // Placing them would mean reading about as much as a whole load.
  kTooMany,
  kFailed,  // the store's error state says why
};

// Fills the lists of `changes`. REQUIRES: the three tables open and locked
// for reading (WHOLE present).
ChangedItemsRead readChangedItems(const TouchedSince& touched, SnapshotChanges& changes);

}  // namespace vellico::repository
