#include "store/table/table_files.h"

#include <cctype>
#include <filesystem>
#include <string>

#include "platform/file_copy.h"
#include "runtime/byte_order.h"
#include "runtime/error_codes.h"
#include "runtime/path_service.h"
#include "store/file/store_file.h"
#include "store/key/table_records.h"
#include "store/page/btree.h"
#include "store/table/open_files.h"
#include "store/table/table_names.h"
#include "store/table/table_open.h"
#include "store/table/table_operations.h"

namespace vellico::store {
namespace {

// Blanks removed; the table part in upper case (the path service puts the
// file's own name in upper case and leaves directories as they are).
std::string cleanNewName(std::string_view given) {
  std::string name;
  for (char c : given) {
    if (c != ' ') name.push_back(c);
  }
  if (const auto at = name.find(kTableSeparator); at != std::string::npos) {
    for (std::size_t i = at; i < name.size(); ++i) {
      name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
  }
  return name;
}

// Copies or moves the whole data file when the declared name and the new
// one both name a file rather than a table in it. Returns true when it did
// the job; false sends the caller to the table-level copy.
bool wholeFile(const std::string& declared, const std::string& target, bool move) {
  std::string from;
  if (runtime::fullPath(declared, kDataFileExtension, &from) != 0) return false;
  std::string to;
  std::error_code ignored;
  if (std::filesystem::is_directory(target, ignored)) {
    to = target;
  } else if (runtime::fullPath(target, kDataFileExtension, &to) != 0) {
    return false;
  }
  const platform::FileError error =
      move ? platform::moveFile(from, to) : platform::copyFile(from, to);
  return error == platform::FileError::kNone;
}

// A copy of one source record for the target table: the table number
// replaced and every record number the record carries moved by `base`.
// `highest` keeps the largest new record number.
RecordPtr retarget(const TableState& source, const RecordNode& record, std::uint32_t targetTable,
                   std::uint32_t base, std::uint32_t& highest) {
  RecordPtr copy = record.copy();
  std::uint8_t* key = copy->bytes();
  const std::size_t keyLength = copy->keyLength();
  runtime::storeBig32(key, targetTable);
  auto shift = [&](std::uint8_t* at) {
    const std::uint32_t moved = readNumber(std::span<const std::uint8_t>(at, 4)) + base;
    runtime::storeBig32(at, moved);
    highest = std::max(highest, moved);
  };
  const std::uint8_t kind = keyLength > 4 ? key[4] : 0;
  if ((kind == RecordKind::kData || kind == RecordKind::kLargeField) && keyLength >= 9) {
    shift(key + 5);
  } else if (kind == RecordKind::kCount && copy->data().size() >= 8) {
    std::uint8_t* data = copy->mutableData().data();
    const std::uint32_t first = runtime::loadLittle32(data + 4);
    if (first != 0) runtime::storeLittle32(data + 4, first + base);
  } else if (kind < source.keys.size()) {
    const bool duplicates = (source.keys[kind].flags & KeyFlag::kDuplicates) != 0;
    if (duplicates && keyLength >= 9) {
      shift(key + keyLength - 4);
    } else if (!duplicates && copy->data().size() >= 4) {
      shift(copy->mutableData().data());
    }
  }
  return copy;
}

// The table-level copy or rename: the target table in its file (a copy
// replaces one of that name, a rename refuses it), then every record of the
// source table moved or copied over with fresh record numbers (a rename in
// the same file only gives the table its new name), the target committed
// first so that a failure there leaves the source as it was.
std::int32_t copyTable(TableState& state, const std::string& newName, bool rename) {
  TableName target;
  if (const std::int32_t error = splitTableName(newName, target); error != 0) return error;

  StoreFile* targetFile = nullptr;
  std::int32_t error = acquireFile(target.path, state.owner, kCreateMode, &targetFile);
  if (error != 0) {
    releaseFile(targetFile);
    return error;
  }
  BTree targetTree(*targetFile);
  const KeyBytes targetNameKey = nameRecordKey(target.table);
  if (RecordNode* existing = targetTree.find(targetNameKey)) {
    if (rename) {
      releaseFile(targetFile);
      return ErrorCode::kAccessDenied;
    }
    const std::uint32_t oldTable = readNumber(existing->data());
    targetTree.remove(existing);
    purgeTable(*targetFile, oldTable);
  }

  error = openTable(state, kRemoveMode, rename);
  if (error != 0) {
    targetFile->discardChanges();
    closeTable(state);
    releaseFile(targetFile);
    return error;
  }
  StoreFile& sourceFile = *state.file;
  sourceFile.beginWriting();
  targetFile->beginWriting();

  std::array<std::uint8_t, 4> tableBytes;
  if (rename && targetFile == &sourceFile) {
    tableBytes = runtime::bigBytes32(state.tableNumber);
    BTree(sourceFile).insert(RecordNode::make(targetNameKey, tableBytes));
  } else {
    const std::uint32_t targetTable = readNumber(targetFile->nextRecordNumber());
    const std::uint32_t base = readNumber(targetFile->nextRecordNumber());
    std::uint32_t highest = base;
    KeyBytes prefix;
    appendNumber(prefix, state.tableNumber);
    BTree sourceTree(sourceFile);
    RecordPtr position = RecordNode::make(prefix, {});
    for (RecordNode* record = sourceTree.findAfter(*position);
         record != nullptr && hasPrefix(record->key(), prefix);
         record = sourceTree.findAfter(*position)) {
      position = record->copyKey();
      RecordPtr copy = retarget(state, *record, targetTable, base, highest);
      if (rename) sourceTree.remove(sourceTree.find(position->key()));
      targetTree.insert(std::move(copy));
    }
    targetFile->setRecordNumber(runtime::bigBytes32(highest));
    tableBytes = runtime::bigBytes32(targetTable);
    targetTree.insert(RecordNode::make(targetNameKey, tableBytes));
    error = targetFile->endOperation();
    // A target that could not be committed must not cost the source anything.
    if (error != 0) sourceFile.discardChanges();
  }
  const std::int32_t closeError = closeTable(state);
  const std::int32_t releaseError = releaseFile(targetFile);
  if (error == 0) error = closeError;
  if (error == 0) error = releaseError;
  return error;
}

std::int32_t copyOrRename(TableState& state, DriverCall& call, bool rename) {
  const std::string newName = cleanNewName(textArgument(call, 0));
  std::string declared;
  if (!readDeclText(state.declaration->name, declared)) declared = state.fileName;
  if (!namesTable(newName) && !namesTable(declared) && wholeFile(declared, newName, rename))
    return 0;
  return copyTable(state, newName, rename);
}

}  // namespace

std::int32_t copyOperation(TableState& state, DriverCall& call, std::int32_t&) {
  return copyOrRename(state, call, false);
}

std::int32_t renameOperation(TableState& state, DriverCall& call, std::int32_t&) {
  return copyOrRename(state, call, true);
}

}  // namespace vellico::store
