// The routines through which the forms write and delete records: each frames
// its writes in one transaction, waiting at most 2 seconds for the tables'
// locks, shows a failure through the warnings (34, 15, 17) and rolls it back,
// so a failure leaves every table as it was.
//
// A bookmark belongs to the folder whose name its folder field holds, in any
// letter case (the folder key's own rule). Renaming a folder carries its
// bookmarks to the new name, and deleting one deletes its bookmarks or keeps
// them unfiled (a blank folder field): both tables in one transaction.
#pragma once

#include <cstdint>

namespace vellico::data {

inline constexpr std::int32_t kTransactionLockSeconds = 2;

// Result of the write and delete routines.
inline constexpr std::int32_t kRiDone = 0;    // written or deleted, and committed
inline constexpr std::int32_t kRiFailed = 1;  // rolled back; the user has been told

// What becomes of a deleted folder's bookmarks.
enum class FolderBookmarks {
  kKeepUnfiled,  // their folder field is cleared
  kDelete,       // they are deleted with the folder
};

// Deletes the bookmark table's current record (the one in its
// record buffer, as last read).
std::int32_t riDeleteVellic();
// Deletes the folder table's current record and deals with
// its bookmarks as asked. REQUIRES: both tables open.
std::int32_t riDeleteFolder(FolderBookmarks bookmarks);
std::int32_t riDeleteFolder();  // keeping the bookmarks unfiled

// Writes the bookmark record buffer over the table's current record.
std::int32_t riUpdateVellic();
// The same for the folder table; a new name is carried to
// the folder's bookmarks. REQUIRES: both tables open.
std::int32_t riUpdateFolder();

// Adds the record buffer as a new record,
// which becomes the table's current record. A failure (a folder name that
// another folder has in any letter case: 40) shows warning 15, like a
// change that fails.
std::int32_t riInsertVellic();
std::int32_t riInsertFolder();

// The number of bookmarks that belong to the folder named in FOL:RECORD
// (0 for a blank name), read through VEL:KeyFolder; -1 when the read
// failed. VEL:RECORD is left as it was. REQUIRES: the bookmark table open.
std::int32_t folderBookmarkCount();

// Called by the forms on entry; the writes
// read what they need under their locks, so they do nothing.
void riSnapVellic();
void riSnapFolder();

}  // namespace vellico::data
