#include <cstring>

#include "runtime/byte_order.h"
#include "store/store_entry.h"
#include "textdrv/ascii_entry.h"
#include "textdrv/ascii_state.h"

namespace vellico::textdrv {
namespace {

using store::Op;

constexpr std::uint8_t code(Op op) {
  return static_cast<std::uint8_t>(op);
}

// Names the same operations as kOperations in ascii_entry.cpp; an operation added to one must be
// added to the other by hand.
constexpr std::uint8_t kCodes[] = {
    code(Op::Add),     code(Op::Append),    code(Op::Close),     code(Op::Copy),
    code(Op::Create),  code(Op::Empty),     code(Op::Eof),       code(Op::GetByPointer),
    code(Op::Lock),    code(Op::LockFor),   code(Op::Next),      code(Op::Open),
    code(Op::Pointer), code(Op::Put),       code(Op::Remove),    code(Op::Rename),
    code(Op::SetFile), code(Op::SetFileAt), code(Op::Unlock),    code(Op::Bytes),
    code(Op::Send),    code(Op::Position),  code(Op::ResetFile), code(Op::Reget),
};

// The declarations are read by the same parser as the store's, so the same types.
constexpr std::uint8_t kTypes[] = {0x01, 0x02, 0x03, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                   0x12, 0x13, 0x14, 0x15, 0x1A, 0x16, 0x17};

constexpr auto kSupported = store::makeSupportedCodeList(kCodes, kTypes);

void copyText(char* to, std::size_t size, const char* text) {
  std::memset(to, 0, size);
  // At most size - 1 bytes are copied, so the cleared last byte ends the text: ten characters into
  // an 8-byte field leave seven. The size must be at least 1, or the subtraction wraps.
  std::memcpy(to, text, std::min(size - 1, std::strlen(text)));
}

store::DriverRegistration makeRegistration() {
  store::DriverRegistration block{};
  copyText(block.driverName, sizeof block.driverName, kAsciiDriverName);
  copyText(block.libraryFile, sizeof block.libraryFile, "vascii.so");
  copyText(block.attribution, sizeof block.attribution, "The Vellico developers");
  copyText(block.description, sizeof block.description, "Text lines as records 1.5");
  block.entry = &asciiEntry;
  // Capability limits: the longest record, as a little-endian u32; the rest unused.
  runtime::storeLittle32(block.capabilityLimits, kMaxRecordLength);
  block.fieldInfoSize = store::kRegisteredFieldInfoSize;
  block.keyInfoSize = store::kRegisteredKeyInfoSize;
  block.largeFieldInfoSize = store::kRegisteredLargeFieldInfoSize;
  block.tableStateSize = static_cast<std::uint32_t>(sizeof(AsciiState));
  block.supportedCodes = kSupported.bytes();
  return block;
}

}  // namespace

const store::DriverRegistration& asciiRegistration() {
  // Static, so the returned reference stays valid after the call.
  static const store::DriverRegistration block = makeRegistration();
  return block;
}

}  // namespace vellico::textdrv
