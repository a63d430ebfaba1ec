// The request flags a table keeps between a request (Hold, Watch, NoMemo)
// and the read or write that honours it, and the sequence modes.
#pragma once

#include <cstdint>

namespace vellico::store {

namespace Request {
inline constexpr std::uint32_t kHold = 0x01;                  // the next read holds its record
inline constexpr std::uint32_t kHeld = 0x02;                  // the current record is held by us
inline constexpr std::uint32_t kWatch = 0x04;                 // the next read watches its record
inline constexpr std::uint32_t kWatched = 0x08;               // Put checks for others' changes
inline constexpr std::uint32_t kSkipLargeFields = 0x10;       // the next read leaves large fields
inline constexpr std::uint32_t kLargeFieldsNotLoaded = 0x20;  // the next Put leaves them too
}  // namespace Request

enum SequenceMode : std::int32_t {
  kNoSequence = 0,
  kFileFirst,
  kFileAt,
  kFileFromKey,
  kFileAfter,
  kKeyFirst,
  kKeyAtValue,
  kKeyAtValueAndPointer,
  kKeyAt,
  kKeyAfter,
};

}  // namespace vellico::store
