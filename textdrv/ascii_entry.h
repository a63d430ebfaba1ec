// The text-line driver's entry, registered as "ASCII": a plain text file
// seen as a table without keys whose records are its lines.
//
// Operations and what each requires (else the error shown):
//   Open(mode)                  not open (52); empty name 45
//   Close                       open (37)
//   Create, Copy, Rename, Remove  not open (52); Create needs attribute 0x04 (54)
//   SetFile, SetFileAt(p), ResetFile([position])   open
//   Next                        open, a sequence set (33)
//   GetByPointer(p), Reget([position])             open
//   Bytes                       open: the current line's file bytes, else the file size
//   Pointer, Position           open, a current record (33)
//   Eof                         open, a sequence set (33); a failed Eof answers 1
//   Add, Append                 open, writable (5)
//   Put                         open, a current record (33), writable (5)
//   Empty                       open, exclusive (63), writable (5)
//   Lock, LockFor(seconds)      open
//   Unlock                      open, locked (else refused, error state untouched)
//   Send([option])              "REGISTER" answers "ASCII"; otherwise an option
// Code 0x4A answers 0 at once; any other code is 80.
//
// A position text is the 1-based line start as 4 bytes, most significant
// first (longer texts: the first 4 bytes count; shorter ones are 33).
// Copy replaces an existing target; Rename never does (5). Create empties an
// existing file unless another opener holds it (5). Send of an option on a
// closed file answers the defaults. Failures are posted to the runtime's
// error state with the declaration; a success of any operation but Eof and
// Pointer clears it. The state of a declaration lives in its state link from
// the first call until the file is closed again (a call that leaves it
// closed frees it).
#pragma once

#include <cstdint>

#include "store/driver_call.h"
#include "store/driver_registration.h"
#include "store/table_declaration.h"

namespace vellico::textdrv {

inline constexpr char kAsciiDriverName[] = "ASCII";
inline constexpr std::uint32_t kMaxRecordLength = 65535;
// Pause between two attempts of LockFor, after the window system's look at its queue.
inline constexpr int kLockForPauseMs = 10;

// REQUIRES: `table` is a declaration served by this driver.
std::int32_t asciiEntry(int code, store::TableDeclaration* table, store::DriverCall& call);

// The block a view engine may read to learn what this driver takes.
const store::DriverRegistration& asciiRegistration();

}  // namespace vellico::textdrv
