#include "textdrv/ascii_entry.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_copy.h"
#include "runtime/byte_order.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "runtime/message_pump.h"
#include "runtime/oem_conversion.h"
#include "store/declarations/declaration_parser.h"
#include "textdrv/ascii_state.h"
#include "textdrv/line_file.h"

namespace vellico::textdrv {
namespace {

using store::Op;

// Tells asciiEntry to return 0 without posting or clearing anything. It travels as an error
// number, so it must differ from the real ones.
constexpr std::int32_t kLeaveErrorState = -1;

constexpr std::string_view kRegister = "REGISTER";

// What an operation requires of the file's state.
namespace Need {
constexpr std::uint8_t kOpen = 0x01;
constexpr std::uint8_t kClosed = 0x02;
constexpr std::uint8_t kSequence = 0x04;
constexpr std::uint8_t kCurrent = 0x08;
constexpr std::uint8_t kExclusive = 0x10;
constexpr std::uint8_t kWritable = 0x20;
constexpr std::uint8_t kLocked = 0x40;
}  // namespace Need

struct OperationRow {
  Op op;
  std::uint8_t needs;
  bool resetsErrorState;  // a success leaves the error state clear
};

// An operation without a row is refused before a state is built. Send needs nothing and so works
// on closed files too.
constexpr OperationRow kOperations[] = {
    {Op::Add, Need::kOpen | Need::kWritable, true},
    {Op::Append, Need::kOpen | Need::kWritable, true},
    {Op::Bytes, Need::kOpen, true},
    {Op::Close, Need::kOpen, true},
    {Op::Copy, Need::kClosed, true},
    {Op::Create, Need::kClosed, true},
    {Op::Empty, Need::kOpen | Need::kExclusive | Need::kWritable, true},
    {Op::Eof, Need::kOpen | Need::kSequence, false},
    {Op::GetByPointer, Need::kOpen, true},
    {Op::Lock, Need::kOpen, true},
    {Op::LockFor, Need::kOpen, true},
    {Op::Next, Need::kOpen | Need::kSequence, true},
    {Op::Open, Need::kClosed, true},
    {Op::Pointer, Need::kOpen | Need::kCurrent, false},
    {Op::Put, Need::kOpen | Need::kCurrent | Need::kWritable, true},
    {Op::Remove, Need::kClosed, true},
    {Op::Rename, Need::kClosed, true},
    {Op::SetFile, Need::kOpen, true},
    {Op::SetFileAt, Need::kOpen, true},
    {Op::Unlock, Need::kOpen | Need::kLocked, true},
    {Op::Send, 0, true},
    {Op::Position, Need::kOpen | Need::kCurrent, true},
    {Op::ResetFile, Need::kOpen, true},
    {Op::Reget, Need::kOpen, true},
};

const OperationRow* findOperation(int code) {
  for (const OperationRow& row : kOperations) {
    if (static_cast<int>(row.op) == code) return &row;
  }
  return nullptr;
}

// The cleared record: fixed-width texts blank, everything else zero.
std::string blankRecordFor(const store::ParsedDeclaration& parsed) {
  std::string blank(parsed.recordLength, '\0');
  for (const store::FieldInfo& field : parsed.fields) {
    if (field.overlay || field.type != store::FieldType::kFixedText) continue;
    // The sum is taken in 64 bits so it does not wrap, and is cut to the record: offset 8 and size
    // 4 in a 10-byte record give end 10, so bytes 8 and 9 turn blank.
    std::uint64_t end = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(field.offset) + field.totalSize, parsed.recordLength);
    if (field.offset < end) std::fill(blank.begin() + field.offset, blank.begin() + end, ' ');
  }
  return blank;
}

std::int32_t buildState(store::TableDeclaration& table, AsciiState*& state) {
  store::DeclarationLimits limits;
  limits.maxRecordLength = kMaxRecordLength;
  limits.maxTextSize = kMaxRecordLength;
  limits.maxKeys = 0;  // a text file has no keys
  limits.maxLargeFields = 0;
  store::ParsedDeclaration parsed;
  if (std::int32_t error = store::parseDeclaration(table, parsed, limits)) return error;
  if (parsed.recordLength == 0 || parsed.recordBuffer == nullptr)
    return ErrorCode::kInvalidRecordDeclaration;
  try {
    auto built = std::make_unique<AsciiState>(blankRecordFor(parsed));
    // Borrowed, not owned: reads and writes use the declaration's own buffer, which must stay in
    // place as long as the state lives.
    built->record = parsed.recordBuffer;
    built->attributes = parsed.attributes;
    state = built.release();
  } catch (const std::bad_alloc&) {
    return ErrorCode::kInsufficientMemory;
  }
  table.stateLink = state;
  return 0;
}

void discardState(store::TableDeclaration& table) {
  // Also destroys the LineFile, whose destructor closes a file still open. Pointers and references
  // to the state are dead after this.
  delete static_cast<AsciiState*>(table.stateLink);
  table.stateLink = nullptr;
}

// The order of the tests decides which error a call reports: Put on a closed file gives
// kFileNotOpen, not kRecordNotAvailable, and Empty on a file both shared and read-only gives
// kExclusiveAccessRequired, not kAccessDenied.
std::int32_t checkNeeds(std::uint8_t needs, AsciiState& state) {
  LineFile& file = state.file;
  if ((needs & Need::kClosed) && file.isOpen()) return ErrorCode::kFileAlreadyOpen;
  if ((needs & Need::kOpen) && !file.isOpen()) return ErrorCode::kFileNotOpen;
  if ((needs & Need::kSequence) && !file.sequenceSet()) return ErrorCode::kRecordNotAvailable;
  if ((needs & Need::kCurrent) && !file.hasCurrent()) return ErrorCode::kRecordNotAvailable;
  if ((needs & Need::kExclusive) && !file.exclusive()) return ErrorCode::kExclusiveAccessRequired;
  if ((needs & Need::kWritable) && !file.writable()) return ErrorCode::kAccessDenied;
  // Keeps an Unlock without a lock away from LineFile::unlock, which lowers the count without
  // testing it first.
  if ((needs & Need::kLocked) && file.lockCount() == 0) return kLeaveErrorState;
  return 0;
}

// A name given as a text of the call or the declaration: up to a NUL, without
// trailing blanks (fixed-width texts arrive padded).
std::string nameFrom(std::string_view text) {
  // Without a NUL, find gives npos and the whole text stays. The cut comes before the trimming, so
  // blanks in front of the NUL go too: "A.TXT  ", NUL, "x" becomes "A.TXT".
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string declaredName(const store::TableDeclaration& table) {
  std::string name;
  if (!store::readDeclText(table.name, name)) return {};
  return nameFrom(name);
}

std::string_view textArgument(const store::DriverCall& call) {
  return call.texts.empty() ? std::string_view() : std::string_view(call.texts.front());
}

std::string positionText(std::uint32_t position) {
  std::string text(4, '\0');
  runtime::storeBig32(text.data(), position);
  return text;
}

// The 1-based line start a position text holds; false when it is too short.
bool positionFrom(std::string_view text, std::uint32_t& position) {
  if (text.size() < 4) return false;
  position = runtime::loadBig32(text.data());
  return true;
}

std::int32_t clampToResult(std::uint64_t value) {
  return static_cast<std::int32_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

bool converts(const AsciiState& state) {
  return (state.attributes & store::TableAttribute::kConvertOem) != 0;
}

// A read line is handed over in the program's code page.
std::int32_t afterRead(AsciiState& state, std::int32_t error) {
  // Only a good read is converted, in place. A read past the end leaves the previous record in the
  // buffer, already converted, and a second pass would garble it.
  if (error == 0 && converts(state)) {
    runtime::OemToCharBuffA(state.record, state.record, state.file.recordLength());
  }
  return error;
}

std::int32_t writeRecord(AsciiState& state, bool append) {
  const char* record = state.record;
  // Declared outside the branch because `record` points into it until the write is done.
  // Converting a copy leaves the program's own buffer in its code page.
  std::string converted;
  if (converts(state)) {
    converted.assign(state.record, state.file.recordLength());
    runtime::CharToOemBuffA(converted.data(), converted.data(), converted.size());
    record = converted.data();
  }
  return append ? state.file.append(record) : state.file.put(record);
}

std::int32_t lockFor(LineFile& file, std::int32_t seconds) {
  const std::int64_t deadline =
      platform::elapsedHundredths() + static_cast<std::int64_t>(std::max(seconds, 0)) * 100;
  // Tries before looking at the clock, so zero or negative seconds still get one attempt; 3
  // seconds set the deadline 300 hundredths ahead. Any failure is retried until then, and the last
  // one is returned.
  while (true) {
    std::int32_t error = file.lock(false);
    if (error == 0 || platform::elapsedHundredths() >= deadline) return error;
    runtime::peekMessages();
    platform::Clock::current().sleep(kLockForPauseMs);
  }
}

std::int32_t createFile(const std::string& name) {
  platform::FileError error = platform::FileError::kNone;
  auto file = platform::FileSystem::current().open(
      name,
      platform::OpenMode::kCreate | platform::OpenMode::kReadWrite | platform::OpenMode::kDenyAll,
      &error);
  if (!file) {
    return error == platform::FileError::kSharingViolation || error == platform::FileError::kNone
               ? ErrorCode::kAccessDenied
               : platform::errorCodeOf(error);
  }
  if (const platform::FileError cut = file->truncate(0); cut != platform::FileError::kNone) {
    return platform::errorCodeOf(cut);
  }
  return platform::errorCodeOf(file->flush());
}

std::int32_t fileServiceError(platform::FileError error) {
  // A target that exists already, or is held by another opener, is refused access.
  if (error == platform::FileError::kFileExists ||
      error == platform::FileError::kSharingViolation) {
    return ErrorCode::kAccessDenied;
  }
  return platform::errorCodeOf(error);
}

std::int32_t send(AsciiState& state, store::DriverCall& call, std::int32_t& result) {
  std::string_view option = textArgument(call);
  if (option == kRegister) {
    call.textResult = kAsciiDriverName;
    result = 1;
    return 0;
  }
  call.textResult.clear();
  // Whether the item was known is not passed on, so an unknown one posts no error. On a closed
  // file a changed setting goes with the state when the call ends.
  state.file.send(option, &call.textResult);
  return 0;
}

std::int32_t run(Op op, AsciiState& state, store::TableDeclaration& table, store::DriverCall& call,
                 std::int32_t& result) {
  LineFile& file = state.file;
  switch (op) {
    case Op::Open: {
      std::string name = declaredName(table);
      if (name.empty()) return ErrorCode::kInvalidFilename;
      std::string options;
      if (!store::readDeclText(table.options, options)) options.clear();
      return file.open(name, static_cast<std::uint32_t>(call.number), options);
    }
    case Op::Close:
      return file.close();
    case Op::Create: {
      if ((state.attributes & store::TableAttribute::kMayCreate) == 0)
        return ErrorCode::kNoCreateAttribute;
      std::string name = declaredName(table);
      return name.empty() ? ErrorCode::kInvalidFilename : createFile(name);
    }
    case Op::Copy:
    case Op::Rename: {
      std::string from = declaredName(table);
      std::string to = nameFrom(textArgument(call));
      if (from.empty() || to.empty()) return ErrorCode::kInvalidFilename;
      const platform::FileError error =
          op == Op::Copy ? platform::copyFile(from, to, true) : platform::moveFile(from, to);
      return fileServiceError(error);
    }
    case Op::Remove: {
      std::string name = declaredName(table);
      if (name.empty()) return ErrorCode::kInvalidFilename;
      return platform::errorCodeOf(platform::FileSystem::current().remove(name));
    }
    case Op::SetFile:
      file.setSequence(1);
      return 0;
    case Op::SetFileAt:
      file.setSequence(static_cast<std::uint32_t>(call.number));
      return 0;
    case Op::ResetFile: {
      std::uint32_t position = 0;
      if (!positionFrom(textArgument(call), position)) return ErrorCode::kRecordNotAvailable;
      file.setSequence(position);
      return 0;
    }
    case Op::Next:
      return afterRead(state, file.next(state.record));
    case Op::GetByPointer:
      return afterRead(state, file.get(static_cast<std::uint32_t>(call.number), state.record));
    case Op::Reget: {
      std::uint32_t position = 0;
      if (!positionFrom(textArgument(call), position)) return ErrorCode::kRecordNotAvailable;
      return afterRead(state, file.get(position, state.record));
    }
    case Op::Bytes:
      result = clampToResult(file.bytes());
      return 0;
    case Op::Pointer:
      result = static_cast<std::int32_t>(file.pointer());
      return 0;
    case Op::Position:
      call.textResult = positionText(file.pointer());
      return 0;
    case Op::Eof: {
      bool end = true;
      std::int32_t error = file.atEnd(end);
      result = end ? 1 : 0;
      return error;
    }
    case Op::Add:
    case Op::Append:
      return writeRecord(state, true);
    case Op::Put:
      return writeRecord(state, false);
    case Op::Empty:
      return file.empty();
    case Op::Lock:
      return file.lock(true);
    case Op::LockFor:
      return lockFor(file, call.number);
    case Op::Unlock:
      return file.unlock();
    case Op::Send:
      return send(state, call, result);
    default:
      return ErrorCode::kUnsupportedDriverFunction;
  }
}

}  // namespace

std::int32_t asciiEntry(int code, store::TableDeclaration* table, store::DriverCall& call) {
  if (code == static_cast<int>(Op::Nothing)) return 0;
  runtime::ErrorState& errors = runtime::errorState();
  const bool isEof = code == static_cast<int>(Op::Eof);
  const OperationRow* row = findOperation(code);
  if (row == nullptr) {
    errors.post(ErrorCode::kUnsupportedDriverFunction, table);
    return 0;
  }

  auto* state = static_cast<AsciiState*>(table->stateLink);
  if (state == nullptr) {
    if (std::int32_t error = buildState(*table, state)) {
      errors.post(error, table);
      // A failed Eof answers 1 so that a loop reading until the end stops instead of running on.
      return isEof ? 1 : 0;
    }
  }

  std::int32_t result = 0;
  std::int32_t error = checkNeeds(row->needs, *state);
  if (error == 0) error = run(row->op, *state, *table, call, result);
  // Also covers a failed Open and calls such as Copy that do not open the declaration's file.
  // `state` may dangle from here on, so nothing below may touch it.
  if (!state->file.isOpen()) discardState(*table);

  if (error == kLeaveErrorState) return 0;
  if (error != 0) {
    errors.post(error, table);
    return isEof ? 1 : 0;
  }
  // Eof skips this, so after a failed Next the program can call Eof and still find the error Next
  // posted.
  if (row->resetsErrorState) errors.clear();
  return result;
}

}  // namespace vellico::textdrv
