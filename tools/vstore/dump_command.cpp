/*
 * Prints the tables of a data file with their definitions, counts and records, either as text
 * lines or as one JSON document. dumpCommand reads the file into memory, sorts its records into a
 * catalog, picks the wanted tables and hands each one to writeTableText or writeTableJson. Both
 * writers join the table's large fields first and then go through its data records, using the
 * definition to cut a record into fields. The catalog points into the records that the DataFile
 * holds, and the table list points into the catalog, so all three must live until the last table
 * is written.
 */
#include <algorithm>
#include <cctype>
#include <map>

#include "runtime/byte_order.h"
#include "store/key/table_records.h"
#include "tools/vstore/commands.h"
#include "tools/vstore/data_file.h"
#include "tools/vstore/field_text.h"
#include "tools/vstore/table_catalog.h"

namespace vellico::tools::vstore {
namespace {

using store::StoredDefinition;
using store::StoredField;

// The types whose declared size and picture are printed after the common items; both output forms
// ask here, so they agree on it.
bool hasTextTail(std::uint8_t type) {
  return type == store::FieldType::kFixedText || type == store::FieldType::kZeroText ||
         type == store::FieldType::kLengthText;
}
bool hasDecimalTail(std::uint8_t type) {
  return type == store::FieldType::kDecimal || type == store::FieldType::kDecimal2;
}

// A field name in a record line or a key's components: as declared when it
// is a plain word, quoted otherwise, so that one record stays one line.
std::string nameText(const std::string& name) {
  // An empty name is not plain and comes out as a pair of quotes. Bytes from 0x80 up fail one of
  // the two range tests whether char is signed or not. A name such as a=b is quoted because the
  // equals sign separates name and value in a record line.
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return c > ' ' && c < 0x7F && c != '=' && c != '"' && c != '\\';
  });
  return plain ? name : quoted(name);
}

std::string hexByte(std::uint8_t b) {
  return "0x" + hexOf(std::span(&b, 1));
}

std::string optionalDisplay(const std::optional<std::string>& text) {
  return text ? quoted(*text) : "none";
}
std::string optionalJson(const std::optional<std::string>& text) {
  return text ? jsonText(*text) : "null";
}

// Each word brings its own leading blank, so the result can follow the flag byte directly and is
// empty when no named bit is set: duplicates and nocase together give " duplicates nocase". Bits
// without a name here show only in the hex byte printed before the words.
std::string keyFlagWords(std::uint8_t flags) {
  std::string words;
  const std::pair<std::uint8_t, const char*> names[] = {
      {store::KeyFlag::kDuplicates, "duplicates"},
      {store::KeyFlag::kOptional, "optional"},
      {store::KeyFlag::kNoCase, "nocase"},
      {store::KeyFlag::kDeferred, "deferred"},
      {store::KeyFlag::kTemporaryIndex, "temporary"}};
  for (const auto& [bit, name] : names) {
    if ((flags & bit) != 0) words += std::string(" ") + name;
  }
  return words;
}

// One large field of one record: its chunks in order, joined.
struct LargeValue {
  bool binary = false;
  std::string bytes;
};

// Chunk key: table number, 0xFC, record number (4), field index, chunk (2).
std::map<std::uint32_t, std::map<std::uint8_t, LargeValue>> largeValuesOf(
    const CatalogTable& table) {
  std::map<std::uint32_t, std::map<std::uint8_t, LargeValue>> values;
  // Without a definition nobody can tell which fields are binary, so no large values are given.
  if (!table.definition) return values;
  for (const StoredRecord* c : table.largeFieldChunks) {
    // The key parts add up to 4 + 1 + 4 + 1 + 2 = 12 bytes. Chunks with another key length or a
    // field index the definition lacks are passed over, which keeps every index in the result
    // valid for largeFields in the loop below and in largeFieldName.
    if (c->key.size() != 12 || c->key[9] >= table.definition->largeFields.size()) continue;
    LargeValue& value = values[store::readNumber(std::span(c->key).subspan(5, 4))][c->key[9]];
    // Appending relies on the chunks arriving in key order, as catalogOf passes them on from the
    // file; nothing here sorts by chunk number.
    value.bytes.append(c->data.begin(), c->data.end());
  }
  // The length prefix belongs to the whole value, not to a chunk, so it can be taken off only
  // after all chunks are joined.
  for (auto& [record, fields] : values) {
    for (auto& [index, value] : fields) {
      // A field with type bit 0x04 starts with its length (u32 le) and keeps
      // exactly that many bytes; the others are texts without trailing blanks.
      if ((table.definition->largeFields[index].type & 0x04) == 0) continue;
      value.binary = true;
      // Too short to hold the length: the value stays in the result as an empty binary one.
      if (value.bytes.size() < 4) {
        value.bytes.clear();
        continue;
      }
      const std::uint32_t length =
          runtime::loadLittle32(reinterpret_cast<const std::uint8_t*>(value.bytes.data()));
      // Bytes 03 00 00 00 61 62 63 64 give length 3 and leave 61 62 63. substr stops at the end of
      // the string, so a length larger than what is stored yields the bytes that are there, and a
      // value of just four bytes yields an empty one.
      value.bytes = value.bytes.substr(4, length);
    }
  }
  return values;
}

std::string largeFieldName(const StoredDefinition& d, std::size_t index) {
  const auto& name = d.largeFields[index].name;
  // An unnamed field is called by its position counted from 1, so index 0 becomes large1.
  return name && !name->empty() ? *name : "large" + std::to_string(index + 1);
}

std::string recordHex(const StoredRecord& r) {
  return hexOf(r.data);
}

// ---- text form ----

void writeDefinitionText(const StoredDefinition& d, std::ostream& out) {
  out << "  definition version " << d.version << " record length " << d.recordLength << " fields "
      << d.fields.size() << " large fields " << d.largeFields.size() << " keys " << d.keys.size()
      << "\n";
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    const StoredField& f = d.fields[i];
    out << "  field " << i + 1 << " " << quoted(f.name) << " " << typeName(f.type) << " offset "
        << f.offset << " size " << f.totalSize;
    // Single-element fields are the normal case and leave the item out; the JSON form writes the
    // count for every field.
    if (f.elementCount != 1) out << " elements " << f.elementCount;
    if (f.overlay != 0) out << " overlay";
    if (hasDecimalTail(f.type)) {
      // The conversion to unsigned makes the stream print a number; a byte-sized value would come
      // out as a character.
      out << " bytes " << unsigned{f.decimalSize} << " places " << unsigned{f.decimalPlaces};
    }
    if (hasTextTail(f.type)) {
      out << " declared " << f.declaredSize << " picture " << optionalDisplay(f.picture);
    }
    out << "\n";
  }
  for (std::size_t i = 0; i < d.largeFields.size(); ++i) {
    const store::StoredLargeField& l = d.largeFields[i];
    out << "  large field " << i + 1 << " " << optionalDisplay(l.name) << " label "
        << optionalDisplay(l.label) << " size " << l.size << " type "
        << hexByte(static_cast<std::uint8_t>(l.type)) << "\n";
  }
  for (std::size_t k = 0; k < d.keys.size(); ++k) {
    const store::StoredKey& key = d.keys[k];
    out << "  key " << k + 1 << " " << optionalDisplay(key.label) << " name "
        << optionalDisplay(key.externalName) << " flags " << hexByte(key.flags)
        << keyFlagWords(key.flags) << " components";
    if (key.components.empty()) out << " none";
    for (const store::StoredKeyComponent& c : key.components) {
      // The field index is used unchecked because readDefinition refuses a definition whose keys
      // name a field outside the list. A minus marks a descending component, a plus an ascending
      // one.
      out << " " << (c.descending != 0 ? "-" : "+") << nameText(d.fields[c.fieldIndex].name);
    }
    out << "\n";
  }
}

void writeCountsText(const CatalogTable& table, std::ostream& out) {
  if (table.recordCount) out << "  count records " << table.recordCount->count << "\n";
  // The map runs in order of the stored key numbers, which count from 0; they are printed from 1
  // to match the key lines of the definition.
  for (const auto& [number, count] : table.keyCounts) {
    out << "  count key " << number + 1 << " entries " << count.count;
    if (count.firstUnindexed != 0) out << " first unindexed " << count.firstUnindexed;
    out << "\n";
  }
}

void writeTableText(const CatalogTable& table, std::ostream& out) {
  out << "table " << quoted(table.name) << " number " << table.number << "\n";
  if (table.definition) {
    writeDefinitionText(*table.definition, out);
  } else {
    out << "  definition unreadable: " << table.definitionProblem << "\n";
  }
  writeCountsText(table, out);
  // Joined once per table and then looked up by record number, rather than searching the chunks
  // again for each record.
  const auto large = largeValuesOf(table);
  for (const StoredRecord* r : table.dataRecords) {
    const std::uint32_t number = dataRecordNumber(*r);
    out << "  record " << number;
    const StoredDefinition* d = table.definition ? &*table.definition : nullptr;
    // Fields are decoded only from a record of exactly the declared length. The definition was
    // checked to keep its fields within that length, so this test is what meets fieldDisplay's
    // requirement. Any other record is written whole as hex, without its large fields.
    if (d == nullptr || r->data.size() != d->recordLength) {
      out << " bytes x\"" << recordHex(*r) << "\"\n";
      continue;
    }
    for (const StoredField& f : d->fields) {
      // A group field is listed in the definition but gets no value of its own in the record.
      if (f.type == store::FieldType::kGroup) continue;
      out << " " << nameText(f.name) << "=" << fieldDisplay(f, r->data);
    }
    if (const auto found = large.find(number); found != large.end()) {
      for (const auto& [index, value] : found->second) {
        // d is not null here: a record without a definition has already left the loop.
        out << " " << nameText(largeFieldName(*d, index)) << "="
            << (value.binary ? "x\"" + hexOfText(value.bytes) + "\"" : quoted(value.bytes));
      }
    }
    out << "\n";
  }
}

// ---- JSON form ----

std::string boolJson(bool b) {
  return b ? "true" : "false";
}

// Names and labels come from the file and may hold bytes that are not valid UTF-8, so they go
// through jsonText; the type name is the tool's own word and can use jsonString.
void writeDefinitionJson(const StoredDefinition& d, std::ostream& out) {
  out << "{\"version\":" << d.version << ",\"recordLength\":" << d.recordLength << ",\"fields\":[";
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    const StoredField& f = d.fields[i];
    out << (i > 0 ? "," : "") << "{\"name\":" << jsonText(f.name)
        << ",\"type\":" << jsonString(typeName(f.type)) << ",\"typeByte\":" << unsigned{f.type}
        << ",\"offset\":" << f.offset << ",\"size\":" << f.totalSize
        << ",\"elements\":" << f.elementCount << ",\"overlay\":" << boolJson(f.overlay != 0);
    if (hasDecimalTail(f.type)) {
      out << ",\"decimalSize\":" << unsigned{f.decimalSize}
          << ",\"decimalPlaces\":" << unsigned{f.decimalPlaces};
    }
    if (hasTextTail(f.type)) {
      out << ",\"declaredSize\":" << f.declaredSize << ",\"picture\":" << optionalJson(f.picture);
    }
    out << "}";
  }
  out << "],\"largeFields\":[";
  for (std::size_t i = 0; i < d.largeFields.size(); ++i) {
    const store::StoredLargeField& l = d.largeFields[i];
    out << (i > 0 ? "," : "") << "{\"name\":" << optionalJson(l.name)
        << ",\"label\":" << optionalJson(l.label) << ",\"size\":" << l.size
        << ",\"type\":" << l.type << "}";
  }
  out << "],\"keys\":[";
  for (std::size_t k = 0; k < d.keys.size(); ++k) {
    const store::StoredKey& key = d.keys[k];
    out << (k > 0 ? "," : "") << "{\"label\":" << optionalJson(key.label)
        << ",\"name\":" << optionalJson(key.externalName) << ",\"flags\":" << unsigned{key.flags}
        << ",\"components\":[";
    for (std::size_t c = 0; c < key.components.size(); ++c) {
      out << (c > 0 ? "," : "")
          << "{\"field\":" << jsonText(d.fields[key.components[c].fieldIndex].name)
          << ",\"descending\":" << boolJson(key.components[c].descending != 0) << "}";
    }
    out << "]}";
  }
  out << "]}";
}

void writeTableJson(const CatalogTable& table, std::ostream& out) {
  out << "{\"name\":" << jsonText(table.name) << ",\"number\":" << table.number
      << ",\"definition\":";
  if (table.definition) {
    writeDefinitionJson(*table.definition, out);
  } else {
    // The reason stands beside the null as an item of the same object, so a reader can test the
    // definition item alone.
    out << "null,\"definitionProblem\":" << jsonString(table.definitionProblem);
  }
  out << ",\"counts\":{\"records\":";
  if (table.recordCount) {
    out << table.recordCount->count;
  } else {
    out << "null";
  }
  out << ",\"keys\":[";
  bool first = true;
  for (const auto& [number, count] : table.keyCounts) {
    out << (first ? "" : ",") << "{\"key\":" << number + 1 << ",\"entries\":" << count.count
        << ",\"firstUnindexed\":" << count.firstUnindexed << "}";
    first = false;
  }
  out << "]},\"records\":[";
  const auto large = largeValuesOf(table);
  first = true;
  for (const StoredRecord* r : table.dataRecords) {
    const std::uint32_t number = dataRecordNumber(*r);
    out << (first ? "" : ",") << "{\"record\":" << number;
    first = false;
    const StoredDefinition* d = table.definition ? &*table.definition : nullptr;
    // The same length rule as in the text form. Such a record carries a bytes item in place of
    // fields, and both braces are closed here because the rest of the loop is skipped.
    if (d == nullptr || r->data.size() != d->recordLength) {
      out << ",\"bytes\":{\"hex\":\"" << recordHex(*r) << "\"}}";
      continue;
    }
    out << ",\"fields\":{";
    // A flag rather than the loop index decides on the comma, since groups are skipped and the
    // large fields continue the same object.
    bool firstField = true;
    for (const StoredField& f : d->fields) {
      if (f.type == store::FieldType::kGroup) continue;
      out << (firstField ? "" : ",") << jsonText(f.name) << ":" << fieldJson(f, r->data);
      firstField = false;
    }
    if (const auto found = large.find(number); found != large.end()) {
      for (const auto& [index, value] : found->second) {
        out << (firstField ? "" : ",") << jsonText(largeFieldName(*d, index)) << ":"
            << (value.binary ? "{\"hex\":\"" + hexOfText(value.bytes) + "\"}"
                             : jsonText(value.bytes));
        firstField = false;
      }
    }
    out << "}}";
  }
  out << "]}";
}

std::string upperCase(std::string text) {
  // toupper is undefined for negative values other than EOF, so a char must pass through unsigned
  // char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

int dumpCommand(const std::string& path, const std::string& tableName, const ReadOptions& options,
                std::ostream& out, std::ostream& err) {
  DataFile file;
  std::string why;
  if (readDataFile(path, file, why, true, options.owner) != 0) {
    err << "vstore: " << path << ": " << why << "\n";
    return ExitCode::kUnreadable;
  }
  // readDataFile also returns 0 for a file whose structure check had findings, and leaves its
  // records empty. Without this test a damaged file would look like one without tables.
  if (!file.recordsRead) {
    err << "vstore: " << path << ": the file is damaged (" << file.integrity.findings.size()
        << " findings); vstore check lists them\n";
    return ExitCode::kFindings;
  }
  const Catalog catalog = catalogOf(file);
  std::vector<const CatalogTable*> tables;
  // Table names are kept in upper case.
  const std::string wanted = upperCase(tableName);
  for (const CatalogTable& table : catalog.tables) {
    // An empty wanted name selects every table. The name given is raised to upper case first, so
    // orders finds ORDERS.
    if (wanted.empty() || table.name == wanted) tables.push_back(&table);
  }
  // A named table that is missing is an error, while a file without tables dumped as a whole is
  // not: it gives an empty list in JSON and no lines in text.
  if (!wanted.empty() && tables.empty()) {
    err << "vstore: " << path << ": no table " << quoted(tableName) << "\n";
    return ExitCode::kUnreadable;
  }
  if (options.json) {
    out << "{\"file\":" << jsonText(path) << ",\"tables\":[";
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (i > 0) out << ",";
      writeTableJson(*tables[i], out);
    }
    out << "]}\n";
  } else {
    for (const CatalogTable* table : tables) writeTableText(*table, out);
  }
  return ExitCode::kSound;
}

}  // namespace vellico::tools::vstore
