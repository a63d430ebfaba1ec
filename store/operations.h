// The table operations as the program calls them, by the names of the
// operations. Each builds the call's arguments and goes through the entry
// that the declaration names, so the same calls serve every driver.
//
// Results: numeric results are returned, text results too; every other
// outcome is in the error state (runtime/error_state.h).
// REQUIRES: `table.entry` is set; a key's `table` is its declaration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/driver_call.h"
#include "store/driver_registration.h"
#include "store/table_declaration.h"

namespace vellico::store {

// Any operation by code; the typed calls below use it.
std::int32_t callDriver(Op op, TableDeclaration& table, DriverCall& call);

void Add(TableDeclaration& table);
std::int32_t Bof(TableDeclaration& table);
void Build(TableDeclaration& table);
void Append(TableDeclaration& table);
void BuildIndex(KeyDeclaration& key, std::string_view components);
void BuildKey(KeyDeclaration& key);
void Close(TableDeclaration& table);
void Commit(TableDeclaration& table);
void Copy(TableDeclaration& table, std::string_view newName);
void Create(TableDeclaration& table);
void Delete(TableDeclaration& table);
std::int32_t Duplicate(TableDeclaration& table);
void Empty(TableDeclaration& table);
std::int32_t Eof(TableDeclaration& table);
void GetByKey(TableDeclaration& table, KeyDeclaration& key);
void GetByPointer(TableDeclaration& table, std::int32_t recordNumber);
void GetByKeyPointer(KeyDeclaration& key, std::int32_t recordNumber);
void Hold(TableDeclaration& table);
void HoldFor(TableDeclaration& table, std::int32_t seconds);
void Lock(TableDeclaration& table);
void LockFor(TableDeclaration& table, std::int32_t seconds);
void Logout(TableDeclaration& table);
std::string Name(TableDeclaration& table);
void Next(TableDeclaration& table);
void Open(TableDeclaration& table, std::int32_t mode);
void Pack(TableDeclaration& table);
std::int32_t Pointer(TableDeclaration& table);
std::int32_t KeyPointer(KeyDeclaration& key);
void Flush(TableDeclaration& table);
void Put(TableDeclaration& table);
void Previous(TableDeclaration& table);
std::int32_t Records(TableDeclaration& table);
std::int32_t KeyRecords(KeyDeclaration& key);
void BuildIndexFiltered(KeyDeclaration& key, std::string_view components, std::string_view filter);
void Release(TableDeclaration& table);
void Remove(TableDeclaration& table);
void Rename(TableDeclaration& table, std::string_view newName);
void Rollback(TableDeclaration& table);
void SetFile(TableDeclaration& table);
void SetFileByKey(TableDeclaration& table, KeyDeclaration& key);
void SetFileAt(TableDeclaration& table, std::int32_t recordNumber);
void SetKey(KeyDeclaration& key);
// Reads through `key` from the value that `valueKey`'s fields hold in the
// record buffer.
void SetKeyAtValue(KeyDeclaration& key, KeyDeclaration& valueKey);
void SetKeyAt(KeyDeclaration& key, std::int32_t recordNumber);
void SetKeyAtValueAndPointer(KeyDeclaration& key, KeyDeclaration& valueKey,
                             std::int32_t recordNumber);
void Share(TableDeclaration& table, std::int32_t mode);
void Skip(TableDeclaration& table, std::int32_t count);
void Unlock(TableDeclaration& table);
std::int32_t Bytes(TableDeclaration& table);
void PutAt(TableDeclaration& table, std::int32_t recordNumber);
void Stream(TableDeclaration& table);
std::int32_t KeyDuplicate(KeyDeclaration& key);
void Watch(TableDeclaration& table);
std::string Send(TableDeclaration& table, std::string_view option);
std::string Position(TableDeclaration& table);
std::string KeyPosition(KeyDeclaration& key);
void ResetFile(TableDeclaration& table, std::string_view position);
void ResetKey(KeyDeclaration& key, std::string_view position);
void NoMemo(TableDeclaration& table);
void Reget(TableDeclaration& table, std::string_view position);
void KeyReget(KeyDeclaration& key, std::string_view position);
std::int32_t CurrentKey(TableDeclaration& table);
std::string LargeFieldRead(TableDeclaration& table, std::int32_t field, std::int32_t from,
                           std::int32_t to);
void LargeFieldWrite(TableDeclaration& table, std::int32_t field, std::int32_t from,
                     std::int32_t to, std::string_view text);
std::int32_t LargeFieldSize(TableDeclaration& table, std::int32_t field);
void LargeFieldSetProperty(TableDeclaration& table, std::int32_t field, std::string_view property,
                           std::string_view value);
std::string LargeFieldGetProperty(TableDeclaration& table, std::int32_t field,
                                  std::string_view property);

// The serving driver's registration block, through the "REGISTER" query;
// nullptr when the driver answers with something else.
const DriverRegistration* registrationOf(TableDeclaration& table);

}  // namespace vellico::store
