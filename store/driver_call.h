// Operation codes and the argument/result carrier of one driver call.
//
// Text arguments travel in `texts`, in argument order, instead of on a stack;
// a text result comes back in `textResult`. Numeric arguments follow the
// operation's argument list: the key an operation works through, a second
// key where it has one, then a number (record number, access mode, seconds,
// count, large-field number) and the two slice bounds of large-field reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/table_declaration.h"

namespace vellico::store {

enum class Op : int {
  Add = 0x01,
  Bof = 0x02,
  Build = 0x03,
  Append = 0x04,
  BuildIndex = 0x05,
  BuildKey = 0x06,
  Close = 0x07,
  Commit = 0x08,
  Copy = 0x09,
  Create = 0x0A,
  Delete = 0x0B,
  Duplicate = 0x0C,
  Empty = 0x0D,
  Eof = 0x0E,
  GetByKey = 0x0F,
  GetByPointer = 0x10,
  GetByKeyPointer = 0x11,
  Hold = 0x12,
  HoldFor = 0x13,
  Lock = 0x14,
  LockFor = 0x15,
  Logout = 0x16,
  Name = 0x17,
  Next = 0x18,
  Open = 0x19,
  Pack = 0x1A,
  Pointer = 0x1B,
  KeyPointer = 0x1C,
  Flush = 0x1D,
  Put = 0x1E,
  Previous = 0x1F,
  Records = 0x20,
  KeyRecords = 0x21,
  BuildIndexFiltered = 0x22,
  Release = 0x24,
  Remove = 0x25,
  Rename = 0x26,
  Rollback = 0x28,
  SetFile = 0x29,
  SetFileByKey = 0x2A,
  SetFileAt = 0x2B,
  SetKey = 0x2C,
  SetKeyAtValue = 0x2D,
  SetKeyAt = 0x2E,
  SetKeyAtValueAndPointer = 0x2F,
  Share = 0x30,
  Skip = 0x31,
  Unlock = 0x32,
  Bytes = 0x34,
  PutAt = 0x36,
  Stream = 0x38,
  KeyDuplicate = 0x39,
  Watch = 0x3A,
  Send = 0x3C,
  Position = 0x3D,
  KeyPosition = 0x3E,
  ResetFile = 0x3F,
  ResetKey = 0x40,
  NoMemo = 0x41,
  Reget = 0x42,
  KeyReget = 0x43,
  CurrentKey = 0x49,
  Nothing = 0x4A,
  LargeFieldRead = 0x4B,
  LargeFieldWrite = 0x4C,
  LargeFieldSize = 0x4D,
  LargeFieldSetProperty = 0x4E,
  LargeFieldGetProperty = 0x4F,
};

class DriverCall {
 public:
  KeyDeclaration* key = nullptr;        // the key an operation works through
  KeyDeclaration* secondKey = nullptr;  // the key whose buffer value starts a sequence
  std::int32_t number = 0;              // record number, mode, seconds, count, large-field no.
  std::int32_t from = 0;                // large-field slice start
  std::int32_t to = 0;                  // large-field slice end
  std::vector<std::string> texts;       // text arguments, in argument order
  std::string textResult;               // text result of Name, Position, Send, ...
};

}  // namespace vellico::store
