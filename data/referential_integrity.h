// The routines through which the forms write and delete records: each frames
// its one write in a transaction over its table alone, waiting at most 2
// seconds for the table's lock, shows a failure through the warnings (34,
// 15, 17) and rolls it back.
//
// Nothing is carried over between the two tables: renaming or deleting a
// folder leaves its bookmarks' folder field as it was.
#pragma once

#include <cstdint>

namespace vellico::data {

inline constexpr std::int32_t kTransactionLockSeconds = 2;

// Result of the write and delete routines.
inline constexpr std::int32_t kRiDone = 0;    // written or deleted, and committed
inline constexpr std::int32_t kRiFailed = 1;  // rolled back; the user has been told

// RIDELETE:VELLIC / RIDELETE:FOLDER: delete the table's current record (the
// one in its record buffer, as last read).
std::int32_t riDeleteVellic();
std::int32_t riDeleteFolder();

// RIUPDATE:VELLIC / RIUPDATE:FOLDER: write the record buffer over the table's
// current record.
std::int32_t riUpdateVellic();
std::int32_t riUpdateFolder();

// RISNAP:VELLIC / RISNAP:FOLDER: called by the forms on entry; nothing needs
// remembering, so they do nothing.
void riSnapVellic();
void riSnapFolder();

}  // namespace vellico::data
