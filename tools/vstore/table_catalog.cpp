/*
 * Sorts the flat record list of a data file into tables by looking at the record keys, and
 * converts a decoded definition into the table state the store works with. catalogOf first
 * collects the table names, then hands every other record to its table through placeRecord, and
 * decodes the definitions last. Records that fit nowhere are kept in lists of their own instead of
 * being dropped. The lists hold pointers into DataFile::records, so that vector must outlive the
 * catalog and stay unchanged.
 */
#include "tools/vstore/table_catalog.h"

#include <set>

#include "runtime/byte_order.h"

namespace vellico::tools::vstore {
namespace {

namespace Kind = store::RecordKind;

// Fields inside the record and key components on existing single fields:
// the conditions under which values and key images can be computed at all.
std::string definitionFault(const store::StoredDefinition& d) {
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    const store::StoredField& f = d.fields[i];
    // A field may end exactly at the record length: offset 10 and size 4 fit a record of 14 bytes,
    // size 5 does not. The output code decodes fields on the strength of this check.
    if (std::uint32_t{f.offset} + f.totalSize > d.recordLength) {
      return "field " + std::to_string(i + 1) + " lies beyond the record length";
    }
  }
  for (std::size_t k = 0; k < d.keys.size(); ++k) {
    for (const store::StoredKeyComponent& c : d.keys[k].components) {
      // The range test must come first, as the second test uses the index. Array fields are
      // refused as key components.
      if (c.fieldIndex >= d.fields.size() || d.fields[c.fieldIndex].elementCount > 1) {
        return "key " + std::to_string(k + 1) + " names a field it cannot have";
      }
    }
  }
  return {};
}

// Leaves the table with either a definition or a definitionProblem, never both; other code tests
// the definition to decide whether records can be decoded.
void readDefinition(CatalogTable& table) {
  if (!table.definitionChunks.contains(0)) {
    table.definitionProblem = "no definition";
    return;
  }
  // The decoder asks for chunks by number; false tells it that the table has no such chunk.
  const store::DefinitionChunkSource chunks = [&table](std::uint16_t n,
                                                       std::vector<std::uint8_t>& bytes) {
    const auto found = table.definitionChunks.find(n);
    if (found == table.definitionChunks.end()) return false;
    bytes = found->second->data;
    return true;
  };
  // Decoded into a local first, so a definition that fails halfway or is found faulty never
  // reaches the table.
  store::StoredDefinition definition;
  if (!store::decodeDefinition(chunks, definition)) {
    table.definitionProblem = "the definition cannot be read";
    return;
  }
  if (std::string fault = definitionFault(definition); !fault.empty()) {
    table.definitionProblem = "the definition is damaged: " + fault;
    return;
  }
  table.definition = std::move(definition);
}

// The key must have at least 5 bytes, which catalogOf ensures: four for the table number, then the
// kind. The kind settles what follows, such as a 4-byte record number (9 in all) or a 2-byte
// definition chunk number (7 in all).
void placeRecord(CatalogTable& table, const StoredRecord& record) {
  const std::vector<std::uint8_t>& key = record.key;
  const std::uint8_t kind = key[4];
  if (kind == Kind::kData && key.size() == 9) {
    table.dataRecords.push_back(&record);
  } else if (kind == Kind::kDefinition && key.size() == 7) {
    table.definitionChunks[runtime::loadLittle16(key.data() + 5)] = &record;
  } else if (kind == Kind::kCount && key.size() == 6) {
    if (record.data.size() != 8) {
      table.badCountRecords.push_back(&record);
      return;
    }
    const store::CountRecord value{runtime::loadLittle32(record.data.data()),
                                   runtime::loadLittle32(record.data.data() + 4)};
    // The last key byte says what is counted: the data kind stands for the table's records, any
    // other value is a key number from 0.
    if (key[5] == Kind::kData) {
      table.recordCount = value;
    } else {
      table.keyCounts[key[5]] = value;
    }
  } else if (kind == Kind::kLargeField) {
    // Taken with any key length; largeValuesOf checks the length itself.
    table.largeFieldChunks.push_back(&record);
  } else if (kind < Kind::kData) {
    table.keyEntries[kind].push_back(&record);
  } else {
    table.unknownRecords.push_back(&record);
  }
}

}  // namespace

std::uint32_t dataRecordNumber(const StoredRecord& record) {
  // The key must be at least 9 bytes long, as placeRecord guarantees for dataRecords.
  return store::readNumber(std::span(record.key).subspan(5, 4));
}

Catalog catalogOf(const DataFile& file) {
  Catalog catalog;
  std::map<std::uint32_t, std::size_t> byNumber;
  // All names are gathered before any other record is placed, because a record knows its table
  // only by number.
  for (const StoredRecord& record : file.records) {
    if (record.key.empty() || record.key[0] != Kind::kName) continue;
    if (record.data.size() != 4) {
      catalog.badNameRecords.push_back(&record);
      continue;
    }
    const std::uint32_t number = store::readNumber(record.data);
    // When two names claim one number, the first keeps the table and the later one is set aside.
    if (byNumber.contains(number)) {
      catalog.badNameRecords.push_back(&record);
      continue;
    }
    CatalogTable table;
    table.name.assign(record.key.begin() + 1, record.key.end());
    table.number = number;
    // An index is kept, not a pointer, since push_back may move the tables. It has to be taken
    // before the push to name the new element.
    byNumber[number] = catalog.tables.size();
    catalog.tables.push_back(std::move(table));
  }
  for (const StoredRecord& record : file.records) {
    if (!record.key.empty() && record.key[0] == Kind::kName) continue;
    if (record.key.size() == 1 && record.key[0] == Kind::kMarker) {
      catalog.markers.push_back(&record);
      continue;
    }
    // A key shorter than 5 bytes has no kind byte for placeRecord to read, so it counts as having
    // no owner.
    const auto owner =
        record.key.size() >= 5 ? byNumber.find(store::readNumber(record.key)) : byNumber.end();
    if (owner == byNumber.end()) {
      catalog.orphans.push_back(&record);
      continue;
    }
    placeRecord(catalog.tables[owner->second], record);
  }
  // Definitions may span several chunks, so they are decoded once all records are in place.
  for (CatalogTable& table : catalog.tables) readDefinition(table);
  return catalog;
}

store::TableState tableStateOf(const CatalogTable& table) {
  store::TableState state;
  state.tableNumber = table.number;
  // Without a definition the state carries the table number alone.
  if (!table.definition) return state;
  const store::StoredDefinition& d = *table.definition;
  state.recordLength = d.recordLength;
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    const store::StoredField& s = d.fields[i];
    store::FieldInfo f;
    f.type = s.type;
    f.offset = s.offset;
    f.name = s.name;
    f.elementCount = s.elementCount;
    f.totalSize = s.totalSize;
    f.overlay = s.overlay != 0;
    // Fields are numbered from 1, while the key numbers and the components' field indexes below
    // count from 0.
    f.number = static_cast<std::uint32_t>(i + 1);
    f.decimalPlaces = s.decimalPlaces;
    f.decimalSize = s.decimalSize;
    f.declaredSize = s.declaredSize;
    f.picture = s.picture.value_or(std::string());
    state.fields.push_back(std::move(f));
  }
  for (std::size_t k = 0; k < d.keys.size(); ++k) {
    store::KeyInfo key;
    key.externalName = d.keys[k].externalName;
    key.label = d.keys[k].label;
    key.flags = d.keys[k].flags;
    key.number = static_cast<std::uint32_t>(k);
    for (const store::StoredKeyComponent& c : d.keys[k].components) {
      key.components.push_back({c.fieldIndex, c.descending != 0});
    }
    state.keys.push_back(std::move(key));
  }
  return state;
}

}  // namespace vellico::tools::vstore
