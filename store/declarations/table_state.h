// The store's private state for one declaration: its parsed descriptors,
// the eight state flags the operation rules test, and the members the
// table-level and record operations keep between calls.
//
// Life of a state: built from the declaration at the first call of any
// operation (all flags clear), linked into the declaration's state word,
// kept through Open ... Close, discarded after Close, Create, Copy, Rename,
// Remove, a failed Open or Share, any failure with 37 and a "REGISTER" query
// on a closed table. Discarding clears every link word the store owns in the
// declaration, so the next call builds the state afresh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/declarations/declaration_parser.h"

namespace vellico::store {

namespace StateFlag {
inline constexpr std::uint8_t kIsOpen = 0x01;
inline constexpr std::uint8_t kHasCurrent = 0x02;
inline constexpr std::uint8_t kInTransaction = 0x04;
inline constexpr std::uint8_t kStreaming = 0x08;
inline constexpr std::uint8_t kTableLocked = 0x10;
inline constexpr std::uint8_t kSequenceSet = 0x20;
inline constexpr std::uint8_t kWritable = 0x40;
inline constexpr std::uint8_t kExclusive = 0x80;
}  // namespace StateFlag

// After-effects of an operation's rule row.
namespace AfterEffect {
inline constexpr std::uint8_t kResetError = 0x01;  // R: success resets the error state
inline constexpr std::uint8_t kDiscard = 0x02;     // D: the state is thrown away
}  // namespace AfterEffect

struct TableState : ParsedDeclaration {
  std::uint8_t flags = 0;          // StateFlag bits
  std::uint8_t afterEffects = 0;   // AfterEffect bits of the running operation
  std::int32_t openMode = 0;       // access and sharing of the last Open or Share
  KeyInfo* sequenceKey = nullptr;  // the key the last start of a sequence named

  // Kept by the table-level and record operations.
  std::uint32_t tableNumber = 0;
  std::uint32_t requestFlags = 0;
  std::int32_t sequenceMode = 0;
  std::string sequencePosition;
  std::uint32_t currentRecord = 0;
  std::string positionText;
  std::int32_t holdTimeout = 0;    // seconds
  std::int64_t holdStart = 0;      // hundredths of a second
  std::vector<char> savedCopy;     // record length bytes while open
  std::vector<char> compareCopy;   // record length bytes while open
  StoreFile* file = nullptr;       // the open data file
  Cursor* countCursor = nullptr;   // at the table's record count record
  Cursor* insertCursor = nullptr;  // through which Add inserts data records
  Cursor* stepCursor = nullptr;    // on the sequence's last record, while it is in a leaf
  std::int32_t readPasses = 0;     // open ReadPass scopes (store/read_pass.h)

  bool has(std::uint8_t flag) const { return (flags & flag) != 0; }
};

// The declaration's state, or nullptr before the first call.
inline TableState* tableStateOf(const TableDeclaration& table) {
  return static_cast<TableState*>(table.stateLink);
}

// Parses the declaration and links the new state into it. Returns 0 or the
// parse error (8, 47, 75, 79); on failure the declaration keeps no state.
// REQUIRES: the declaration has no state.
std::int32_t buildTableState(TableDeclaration& table, const DeclarationLimits& limits = {});

// Frees the declaration's state, if any, and clears the link words the store
// owns in it (state, key links, large-field links and buffers).
void discardTableState(TableDeclaration& table);

// Declarations with the per-thread attribute keep one state per calling
// thread: makes the declaration's state word show the calling thread's own
// state (none yet on a thread's first call).
void switchToThreadState(TableDeclaration& table);

}  // namespace vellico::store
