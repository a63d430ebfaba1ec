/*
 * Turns each typed operation of the store into one call of the table's driver entry. A function
 * packs its arguments into a DriverCall, picks its Op, and hands both through run, tableOnly or
 * textOf to callDriver, which calls the entry the table carries. Functions without a table
 * argument reach their table through key.table, which must therefore be set. Errors are not
 * returned here: storeEntry posts them to the runtime's error state, apart from quiet refusals, so
 * a void function gives its caller no sign of failure.
 */
#include "store/operations.h"

#include <charconv>

namespace vellico::store {
namespace {

// Returns the entry's number and drops the call with any text left in it, so operations that
// answer with text go through textOf instead. The rvalue parameter makes a caller give up the call
// it built; inside, it is an lvalue the entry can write to.
std::int32_t run(Op op, TableDeclaration& table, DriverCall&& call) {
  return callDriver(op, table, call);
}

// Stores the addresses of the keys, so the call must not outlive them; every call built here ends
// before its operation returns.
DriverCall withKey(KeyDeclaration& key, KeyDeclaration* second = nullptr, std::int32_t number = 0) {
  DriverCall call;
  call.key = &key;
  call.secondKey = second;
  call.number = number;
  return call;
}

DriverCall withNumber(std::int32_t number) {
  DriverCall call;
  call.number = number;
  return call;
}

// Order matters: a handler fetches texts by position through textArgument, the first at index 0,
// and gets "" for an index that was not filled.
DriverCall withTexts(std::initializer_list<std::string_view> texts) {
  DriverCall call;
  for (std::string_view text : texts) call.texts.emplace_back(text);
  return call;
}

// Ignores the entry's number and takes the text left in the call. The std::move is needed because
// a member of a parameter would otherwise be copied into the return value.
std::string textOf(Op op, TableDeclaration& table, DriverCall&& call) {
  callDriver(op, table, call);
  return std::move(call.textResult);
}

// Sends no arguments and drops the number, so success and refusal look alike to the caller.
void tableOnly(Op op, TableDeclaration& table) {
  run(op, table, DriverCall{});
}

}  // namespace

// The value of op is the operation code itself: storeEntry picks the rule row and the handler by
// it, so renumbering an enumerator would run another operation. The call is passed by reference
// because a text result comes back in it.
std::int32_t callDriver(Op op, TableDeclaration& table, DriverCall& call) {
  return table.entry(static_cast<int>(op), &table, call);
}

void Add(TableDeclaration& table) {
  tableOnly(Op::Add, table);
}
// Under storeEntry a failed Bof or Eof answers 1, so a loop that runs until Eof is nonzero also
// ends when the table is not open.
std::int32_t Bof(TableDeclaration& table) {
  return run(Op::Bof, table, DriverCall{});
}
void Build(TableDeclaration& table) {
  tableOnly(Op::Build, table);
}
void Append(TableDeclaration& table) {
  tableOnly(Op::Append, table);
}
// Key and text travel in one call, so the text is added after withKey; components becomes text 0.
void BuildIndex(KeyDeclaration& key, std::string_view components) {
  DriverCall call = withKey(key);
  call.texts.emplace_back(components);
  run(Op::BuildIndex, *key.table, std::move(call));
}
void BuildKey(KeyDeclaration& key) {
  run(Op::BuildKey, *key.table, withKey(key));
}
void Close(TableDeclaration& table) {
  tableOnly(Op::Close, table);
}
void Commit(TableDeclaration& table) {
  tableOnly(Op::Commit, table);
}
void Copy(TableDeclaration& table, std::string_view newName) {
  run(Op::Copy, table, withTexts({newName}));
}
// Under storeEntry a declaration without kMayCreate is refused with kNoCreateAttribute before the
// handler runs.
void Create(TableDeclaration& table) {
  tableOnly(Op::Create, table);
}
void Delete(TableDeclaration& table) {
  tableOnly(Op::Delete, table);
}
// A failed call returns 0 under storeEntry as well, so 0 alone does not tell a negative answer
// from a failure; the error state does.
std::int32_t Duplicate(TableDeclaration& table) {
  return run(Op::Duplicate, table, DriverCall{});
}
void Empty(TableDeclaration& table) {
  tableOnly(Op::Empty, table);
}
std::int32_t Eof(TableDeclaration& table) {
  return run(Op::Eof, table, DriverCall{});
}
// The call goes to the entry of the table given; key.table is not consulted here.
void GetByKey(TableDeclaration& table, KeyDeclaration& key) {
  run(Op::GetByKey, table, withKey(key));
}
void GetByPointer(TableDeclaration& table, std::int32_t recordNumber) {
  run(Op::GetByPointer, table, withNumber(recordNumber));
}
void GetByKeyPointer(KeyDeclaration& key, std::int32_t recordNumber) {
  run(Op::GetByKeyPointer, *key.table, withKey(key, nullptr, recordNumber));
}
void Hold(TableDeclaration& table) {
  tableOnly(Op::Hold, table);
}
void HoldFor(TableDeclaration& table, std::int32_t seconds) {
  run(Op::HoldFor, table, withNumber(seconds));
}
void Lock(TableDeclaration& table) {
  tableOnly(Op::Lock, table);
}
void LockFor(TableDeclaration& table, std::int32_t seconds) {
  run(Op::LockFor, table, withNumber(seconds));
}
void Logout(TableDeclaration& table) {
  tableOnly(Op::Logout, table);
}
std::string Name(TableDeclaration& table) {
  return textOf(Op::Name, table, DriverCall{});
}
void Next(TableDeclaration& table) {
  tableOnly(Op::Next, table);
}
// On success storeEntry derives two flags from the mode: bits 0x30 give Exclusive, bits 0x03 give
// Writable. Mode 0x12 sets both (0x10 and 0x02 remain), while 0x42 sets Writable and clears
// Exclusive. Share passes its mode the same way.
void Open(TableDeclaration& table, std::int32_t mode) {
  run(Op::Open, table, withNumber(mode));
}
void Pack(TableDeclaration& table) {
  tableOnly(Op::Pack, table);
}
std::int32_t Pointer(TableDeclaration& table) {
  return run(Op::Pointer, table, DriverCall{});
}
std::int32_t KeyPointer(KeyDeclaration& key) {
  return run(Op::KeyPointer, *key.table, withKey(key));
}
void Flush(TableDeclaration& table) {
  tableOnly(Op::Flush, table);
}
void Put(TableDeclaration& table) {
  tableOnly(Op::Put, table);
}
void Previous(TableDeclaration& table) {
  tableOnly(Op::Previous, table);
}
std::int32_t Records(TableDeclaration& table) {
  return run(Op::Records, table, DriverCall{});
}
std::int32_t KeyRecords(KeyDeclaration& key) {
  return run(Op::KeyRecords, *key.table, withKey(key));
}
// components must stay text 0 and filter text 1; both are plain text, so a swap would compile
// unnoticed.
void BuildIndexFiltered(KeyDeclaration& key, std::string_view components, std::string_view filter) {
  DriverCall call = withKey(key);
  call.texts.emplace_back(components);
  call.texts.emplace_back(filter);
  run(Op::BuildIndexFiltered, *key.table, std::move(call));
}
void Release(TableDeclaration& table) {
  tableOnly(Op::Release, table);
}
void Remove(TableDeclaration& table) {
  tableOnly(Op::Remove, table);
}
void Rename(TableDeclaration& table, std::string_view newName) {
  run(Op::Rename, table, withTexts({newName}));
}
void Rollback(TableDeclaration& table) {
  tableOnly(Op::Rollback, table);
}
void SetFile(TableDeclaration& table) {
  tableOnly(Op::SetFile, table);
}
void SetFileByKey(TableDeclaration& table, KeyDeclaration& key) {
  run(Op::SetFileByKey, table, withKey(key));
}
void SetFileAt(TableDeclaration& table, std::int32_t recordNumber) {
  run(Op::SetFileAt, table, withNumber(recordNumber));
}
void SetKey(KeyDeclaration& key) {
  run(Op::SetKey, *key.table, withKey(key));
}
// The table comes from key; valueKey is only the second key of the call, and its own table is not
// consulted here.
void SetKeyAtValue(KeyDeclaration& key, KeyDeclaration& valueKey) {
  run(Op::SetKeyAtValue, *key.table, withKey(key, &valueKey));
}
void SetKeyAt(KeyDeclaration& key, std::int32_t recordNumber) {
  run(Op::SetKeyAt, *key.table, withKey(key, nullptr, recordNumber));
}
void SetKeyAtValueAndPointer(KeyDeclaration& key, KeyDeclaration& valueKey,
                             std::int32_t recordNumber) {
  run(Op::SetKeyAtValueAndPointer, *key.table, withKey(key, &valueKey, recordNumber));
}
void Share(TableDeclaration& table, std::int32_t mode) {
  run(Op::Share, table, withNumber(mode));
}
void Skip(TableDeclaration& table, std::int32_t count) {
  run(Op::Skip, table, withNumber(count));
}
void Unlock(TableDeclaration& table) {
  tableOnly(Op::Unlock, table);
}
std::int32_t Bytes(TableDeclaration& table) {
  return run(Op::Bytes, table, DriverCall{});
}
void PutAt(TableDeclaration& table, std::int32_t recordNumber) {
  run(Op::PutAt, table, withNumber(recordNumber));
}
void Stream(TableDeclaration& table) {
  tableOnly(Op::Stream, table);
}
std::int32_t KeyDuplicate(KeyDeclaration& key) {
  return run(Op::KeyDuplicate, *key.table, withKey(key));
}
void Watch(TableDeclaration& table) {
  tableOnly(Op::Watch, table);
}
std::string Send(TableDeclaration& table, std::string_view option) {
  return textOf(Op::Send, table, withTexts({option}));
}
std::string Position(TableDeclaration& table) {
  return textOf(Op::Position, table, DriverCall{});
}
std::string KeyPosition(KeyDeclaration& key) {
  return textOf(Op::KeyPosition, *key.table, withKey(key));
}
// The position is handed on unread, so whether it suits the table is left to the entry.
void ResetFile(TableDeclaration& table, std::string_view position) {
  run(Op::ResetFile, table, withTexts({position}));
}
void ResetKey(KeyDeclaration& key, std::string_view position) {
  DriverCall call = withKey(key);
  call.texts.emplace_back(position);
  run(Op::ResetKey, *key.table, std::move(call));
}
void NoMemo(TableDeclaration& table) {
  tableOnly(Op::NoMemo, table);
}
void Reget(TableDeclaration& table, std::string_view position) {
  run(Op::Reget, table, withTexts({position}));
}
void KeyReget(KeyDeclaration& key, std::string_view position) {
  DriverCall call = withKey(key);
  call.texts.emplace_back(position);
  run(Op::KeyReget, *key.table, std::move(call));
}
std::int32_t CurrentKey(TableDeclaration& table) {
  return run(Op::CurrentKey, table, DriverCall{});
}
// The field travels as the call's number and the range beside it: field 2 from 0 to 10 gives
// number 2, from 0, to 10. No bound is checked here.
std::string LargeFieldRead(TableDeclaration& table, std::int32_t field, std::int32_t from,
                           std::int32_t to) {
  DriverCall call = withNumber(field);
  call.from = from;
  call.to = to;
  return textOf(Op::LargeFieldRead, table, std::move(call));
}
void LargeFieldWrite(TableDeclaration& table, std::int32_t field, std::int32_t from,
                     std::int32_t to, std::string_view text) {
  DriverCall call = withNumber(field);
  call.from = from;
  call.to = to;
  call.texts.emplace_back(text);
  run(Op::LargeFieldWrite, table, std::move(call));
}
std::int32_t LargeFieldSize(TableDeclaration& table, std::int32_t field) {
  return run(Op::LargeFieldSize, table, withNumber(field));
}
// property is text 0, as in LargeFieldGetProperty, and value follows as text 1.
void LargeFieldSetProperty(TableDeclaration& table, std::int32_t field, std::string_view property,
                           std::string_view value) {
  DriverCall call = withNumber(field);
  call.texts.emplace_back(property);
  call.texts.emplace_back(value);
  run(Op::LargeFieldSetProperty, table, std::move(call));
}
std::string LargeFieldGetProperty(TableDeclaration& table, std::int32_t field,
                                  std::string_view property) {
  DriverCall call = withNumber(field);
  call.texts.emplace_back(property);
  return textOf(Op::LargeFieldGetProperty, table, std::move(call));
}

// Asks the driver for its registration block through Send, whose answer is the block's address
// written as a decimal number. The block stays the driver's, so the caller must not free it.
const DriverRegistration* registrationOf(TableDeclaration& table) {
  const std::string answer = Send(table, "REGISTER");
  std::uintptr_t address = 0;
  const char* end = answer.data() + answer.size();
  auto [at, error] = std::from_chars(answer.data(), end, address);
  // The whole answer must be one nonzero number that fits an address. "4096" is accepted; "4096 "
  // leaves a character over, and "0x1000" stops after the 0, so both give nullptr.
  if (answer.empty() || error != std::errc() || at != end || address == 0) return nullptr;
  return reinterpret_cast<const DriverRegistration*>(address);
}

}  // namespace vellico::store
