// The program's list of open data files, shared by every table declared on
// the same file: per file its full path, its StoreFile and a use count.
// Paths compare byte by byte; the mode and owner text of the first opener
// stay in force for the others.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellico::store {

class StoreFile;

// Adds a use of the file `path`, opening it on the first use. An opener
// asking for read and write access (mode bit 0x02) makes the file leave
// reader mode. The use is counted even when the open fails: `*file` is set
// either way and the caller's `releaseFile` gives it back. Returns the open's
// error (0 when the file was open already).
std::int32_t acquireFile(const std::string& path, std::string_view owner, std::uint32_t mode,
                         StoreFile** file);

// Gives one use back: the last closes the file (returning the close's
// commit error); otherwise the file's current operation ends (commit and
// release of the process lock), returning that commit's error.
std::int32_t releaseFile(StoreFile* file);

// True while the file takes part in the process's running transaction:
// its changes wait for the transaction's commit, whichever table is used.
bool heldByTransaction(const StoreFile* file);

// The uses of `path`, 0 when it is not in the list.
int fileUseCount(const std::string& path);

}  // namespace vellico::store
