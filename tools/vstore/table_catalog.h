// The tables of a data file, gathered from its records.
//
// A table is found through its name record (0xFE + name, data: the 4-byte
// table number); every other record of the table has a key that starts with
// that number and a kind byte (see store/table_records.h). Records that fit
// no table are kept apart, so that the check can name them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/declarations/table_state.h"
#include "store/key/table_records.h"
#include "store/table/definition_stream.h"
#include "tools/vstore/data_file.h"

namespace vellico::tools::vstore {

struct CatalogTable {
  std::string name;
  std::uint32_t number = 0;
  std::map<std::uint16_t, const StoredRecord*> definitionChunks;
  // The stored definition, when it could be read and fits its record length.
  std::optional<store::StoredDefinition> definition;
  std::string definitionProblem;  // why `definition` is empty
  std::optional<store::CountRecord> recordCount;
  std::map<std::uint8_t, store::CountRecord> keyCounts;                 // by key number
  std::vector<const StoredRecord*> badCountRecords;                     // not 8 data bytes
  std::vector<const StoredRecord*> dataRecords;                         // in record-number order
  std::map<std::uint8_t, std::vector<const StoredRecord*>> keyEntries;  // by key number
  std::vector<const StoredRecord*> largeFieldChunks;
  std::vector<const StoredRecord*> unknownRecords;  // a kind byte no table uses
};

struct Catalog {
  std::vector<CatalogTable> tables;                 // in name order
  std::vector<const StoredRecord*> badNameRecords;  // data not 4 bytes, or a number taken twice
  std::vector<const StoredRecord*> orphans;         // a table number without name record
  std::vector<const StoredRecord*> markers;         // transaction markers (key 0xFF)
};

Catalog catalogOf(const DataFile& file);

// The record number of a data record. REQUIRES: a data record's key.
std::uint32_t dataRecordNumber(const StoredRecord& record);

// Descriptors for the store's key-image code, built from a stored definition
// as if the table were declared that way. The table's attribute byte is not
// stored, so tables that keep OEM text get ANSI images here.
store::TableState tableStateOf(const CatalogTable& table);

}  // namespace vellico::tools::vstore
