/*
 * Checks the tables of a data file against their own definitions and gathers each mismatch as a
 * line of text. checkDataFile reads the file, takes over the structural findings and, when the
 * records could be read, adds those of tableFindings, which sorts the records into a catalog and
 * runs one TableChecker per named table. For each key the checker works out the entries the data
 * records imply and compares them with the entries the file holds. Findings are collected rather
 * than thrown, so one bad record does not hide the next, and their presence decides the exit code.
 */
#include "tools/vstore/table_check.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "store/key/key_entries.h"
#include "store/key/key_image.h"
#include "store/table/record_conversion.h"
#include "tools/vstore/field_text.h"
#include "tools/vstore/table_catalog.h"

namespace vellico::tools::vstore {
namespace {

using Findings = std::vector<std::string>;
using EntryKey = std::vector<std::uint8_t>;

// Byte order of key entries. The vector's own operator< is not used: GCC 12
// inlines it into a memcmp whose length it cannot bound and warns
// (-Wstringop-overread) in optimised builds.
struct EntryKeyLess {
  bool operator()(const EntryKey& a, const EntryKey& b) const {
    const std::size_t common = std::min(a.size(), b.size());
    // An empty vector may have a null data pointer, so memcmp is skipped when there is nothing in
    // common. When the common bytes are equal the shorter key sorts first: 01 02 comes before 01
    // 02 00.
    const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    return order != 0 ? order < 0 : a.size() < b.size();
  }
};

std::string keyText(std::span<const std::uint8_t> key) {
  return "key x\"" + hexOf(key) + "\"";
}

// Checks one table and is meant for a single run(), since records_ and state_ are filled along the
// way. It keeps references to the catalog's table and the caller's findings, so both must outlive
// it.
class TableChecker {
 public:
  TableChecker(const CatalogTable& table, std::uint32_t lastRecordNumber, Findings& findings)
      : table_(table), last_(lastRecordNumber), findings_(findings) {}

  void run() {
    if (table_.number > last_) {
      note("its number " + std::to_string(table_.number) +
           " is beyond the file's last record number " + std::to_string(last_));
    }
    if (!table_.definition) note(table_.definitionProblem);
    if (!table_.recordCount) note("no record count record");
    for (const StoredRecord* r : table_.badCountRecords)
      note("count record " + keyText(r->key) + " is not 8 bytes");
    for (const StoredRecord* r : table_.unknownRecords)
      note("record of unknown kind, " + keyText(r->key));
    // Fills records_, which the key and large-field checks below look records up in, so it has to
    // come first.
    checkDataRecords();
    // The key descriptors and the number of large fields come from the definition;
    // checkLargeFields dereferences it without a test of its own.
    if (!table_.definition) return;
    state_ = tableStateOf(table_);
    for (const auto& [number, entries] : table_.keyEntries) {
      // Key numbers count from 0 in the file and from 1 in the messages: with two keys, stored
      // number 2 is reported as key 3.
      if (number >= state_.keys.size()) {
        note(std::to_string(entries.size()) + " entries of key " + std::to_string(number + 1) +
             ", which the table does not have");
      }
    }
    for (const auto& [number, count] : table_.keyCounts) {
      if (number >= state_.keys.size()) {
        note("a count record of key " + std::to_string(number + 1) +
             ", which the table does not have");
      }
    }
    // The table's attribute byte is not in the file: a table that keeps OEM
    // text is sound when its entries fit the records read as OEM text.
    Findings keys = keyFindings(false);
    // The OEM pass runs only when the ANSI pass found something, and clears the findings only when
    // it finds nothing at all. A wrong entry count shows up in both passes, for example, so the
    // ANSI findings are then reported.
    if (!keys.empty() && keyFindings(true).empty()) keys.clear();
    findings_.insert(findings_.end(), keys.begin(), keys.end());
    checkLargeFields();
  }

 private:
  void note(const std::string& text) { note(findings_, text); }
  void note(Findings& to, const std::string& text) const {
    to.push_back("table \"" + table_.name + "\": " + text);
  }

  // Runs all key checks under one assumption about the text form. The findings go into a list of
  // their own because run() may drop them.
  Findings keyFindings(bool oem) {
    state_.attributes = oem ? store::TableAttribute::kConvertOem : 0;
    // The records as the key-image code takes them: the program's form.
    keyRecords_.clear();
    for (const auto& [number, r] : records_) {
      // A record of another length was already noted by checkDataRecords, and the conversion below
      // works on records of the defined length. Its entries have nothing to match and are reported
      // as not fitting the record.
      if (r->data.size() != state_.recordLength) continue;
      std::vector<char> record(r->data.begin(), r->data.end());
      store::fromStoredRecord(state_, record.data(), record.data());
      keyRecords_.emplace(number, std::move(record));
    }
    Findings found;
    for (store::KeyInfo& key : state_.keys) checkKey(key, found);
    return found;
  }

  void checkDataRecords() {
    for (const StoredRecord* r : table_.dataRecords) {
      const std::uint32_t number = dataRecordNumber(*r);
      // Stored before the length is looked at, so that an entry pointing at a record of the wrong
      // length is not said to point at a missing one.
      records_[number] = r;
      if (number == 0 || number > last_) {
        note("record " + std::to_string(number) + " is beyond the file's last record number " +
             std::to_string(last_));
      }
      if (table_.definition && r->data.size() != table_.definition->recordLength) {
        note("record " + std::to_string(number) + " has " + std::to_string(r->data.size()) +
             " bytes, the definition " + std::to_string(table_.definition->recordLength));
      }
    }
    if (table_.recordCount && table_.recordCount->count != table_.dataRecords.size()) {
      note("the record count is " + std::to_string(table_.recordCount->count) + ", the table has " +
           std::to_string(table_.dataRecords.size()) + " records");
    }
  }

  void checkKey(store::KeyInfo& key, Findings& found) {
    // Hides the member of the same name, so that the findings of this pass stay out of findings_.
    const auto note = [&](const std::string& text) { this->note(found, text); };
    const std::string name = "key " + std::to_string(key.number + 1);
    // A temporary index keeps its count and entries in a file in memory.
    if ((key.flags & store::KeyFlag::kTemporaryIndex) != 0) return;
    const auto count = table_.keyCounts.find(static_cast<std::uint8_t>(key.number));
    // The count record also tells where the unindexed records begin; without it the entries cannot
    // be judged.
    if (count == table_.keyCounts.end()) {
      note(name + ": no count record");
      return;
    }
    const std::uint32_t unindexedFrom = count->second.firstUnindexed;
    // 0 means that no record is left unindexed. With 5, records 1 to 4 are held to the entry rules
    // and those from 5 on are not.
    const auto indexed = [unindexedFrom](std::uint32_t r) {
      return unindexedFrom == 0 || r < unindexedFrom;
    };

    // What the records imply.
    std::map<EntryKey, std::uint32_t, EntryKeyLess> expected;
    for (const auto& [number, bytes] : keyRecords_) {
      const char* record = bytes.data();
      if (!indexed(number) || store::leftOutOfKey(state_, key, record)) continue;
      store::RecordPtr entry = store::keyEntry(state_, key, record, number);
      EntryKey entryKey(entry->key().begin(), entry->key().end());
      // The map is walked in record-number order, so the lowest record keeps the value and each
      // later one is reported against it.
      if (const auto taken = expected.find(entryKey); taken != expected.end()) {
        note(name + ": records " + std::to_string(taken->second) + " and " +
             std::to_string(number) + " share one value of this unique key");
        continue;
      }
      expected.emplace(std::move(entryKey), number);
    }

    // What the file holds.
    const bool duplicates = (key.flags & store::KeyFlag::kDuplicates) != 0;
    const auto held = table_.keyEntries.find(static_cast<std::uint8_t>(key.number));
    std::size_t entries = 0;
    std::set<EntryKey, EntryKeyLess> matched;
    if (held != table_.keyEntries.end()) {
      entries = held->second.size();
      for (const StoredRecord* e : held->second) {
        // With duplicates allowed, the entry has no data and its key ends in the record number; an
        // entry of a unique key carries the number as its 4 data bytes.
        if (!store::isEntryOf(state_, key, e->key) || (!duplicates && e->data.size() != 4) ||
            (duplicates && !e->data.empty())) {
          note(name + ": an entry of the wrong form, " + keyText(e->key));
          continue;
        }
        const std::span<const std::uint8_t> number =
            duplicates ? std::span(e->key).subspan(e->key.size() - 4) : std::span(e->data);
        const std::uint32_t r = store::readNumber(number);
        // Skipped here but still part of the count compared at the end, as `entries` was taken
        // from the whole list.
        if (!indexed(r)) continue;
        const auto want = expected.find(e->key);
        // Both the key bytes and the record number must agree: a unique key's entry can hold the
        // right value and still point at another record.
        if (want != expected.end() && want->second == r) {
          matched.insert(e->key);
        } else if (!records_.contains(r)) {
          note(name + ": an entry points at record " + std::to_string(r) +
               ", which does not exist");
        } else {
          note(name + ": the entry of record " + std::to_string(r) + " does not match the record");
        }
      }
    }
    // An entry with outdated key bytes for record 7 gives two findings: it does not match the
    // record, and the entry the record implies is missing.
    for (const auto& [entryKey, r] : expected) {
      if (!matched.contains(entryKey))
        note(name + ": record " + std::to_string(r) + " has no entry");
    }
    if (count->second.count != entries) {
      note(name + ": the count is " + std::to_string(count->second.count) + ", the key has " +
           std::to_string(entries) + " entries");
    }
  }

  // Chunk key: table number, 0xFC, record number (4), field index, chunk (2).
  void checkLargeFields() {
    for (const StoredRecord* c : table_.largeFieldChunks) {
      // 4 + 1 + 4 + 1 + 2 bytes; the fixed offsets below rely on this length.
      if (c->key.size() != 12) {
        note("a large-field chunk of the wrong form, " + keyText(c->key));
        continue;
      }
      const std::uint32_t r = store::readNumber(std::span(c->key).subspan(5, 4));
      const std::uint8_t field = c->key[9];
      if (!records_.contains(r)) {
        note("a large-field chunk of record " + std::to_string(r) + ", which does not exist");
      } else if (field >= table_.definition->largeFields.size()) {
        note("a chunk of large field " + std::to_string(field + 1) +
             ", which the table does not have");
      }
    }
  }

  const CatalogTable& table_;
  std::uint32_t last_;
  Findings& findings_;
  store::TableState state_;
  // By record number, including records of the wrong length.
  std::map<std::uint32_t, const StoredRecord*> records_;
  // Converted copies of the records of the right length, rebuilt for each pass because the
  // conversion depends on the attributes.
  std::map<std::uint32_t, std::vector<char>> keyRecords_;
};

}  // namespace

std::vector<std::string> tableFindings(const DataFile& file) {
  Findings findings;
  const Catalog catalog = catalogOf(file);
  for (const StoredRecord* r : catalog.badNameRecords) {
    // The first key byte is the 0xFE mark of a name record, not part of the name.
    findings.push_back("name record " + quoted(std::string(r->key.begin() + 1, r->key.end())) +
                       ": not a table number of its own");
  }
  std::map<std::uint32_t, std::size_t> orphans;
  for (const StoredRecord* r : catalog.orphans) {
    // Orphans are counted per table number to give one line each; keys too short to hold a number
    // are counted under 0.
    ++orphans[r->key.size() >= 4 ? store::readNumber(r->key) : 0];
  }
  for (const auto& [number, n] : orphans) {
    findings.push_back(std::to_string(n) + " records of table number " + std::to_string(number) +
                       ", which has no name record");
  }
  const std::uint32_t last = store::readNumber(file.header.lastRecordNumber);
  for (const CatalogTable& table : catalog.tables) TableChecker(table, last, findings).run();
  return findings;
}

std::string FileCheck::describe() const {
  std::string text;
  if (!unreadable.empty()) text += unreadable + "\n";
  for (const std::string& f : findings) text += f + "\n";
  return text;
}

FileCheck checkDataFile(const std::string& path, const CheckOptions& options) {
  FileCheck result;
  DataFile file;
  std::string why;
  if (readDataFile(path, file, why, !options.pendingLogIsFinding, options.owner) != 0) {
    result.exitCode = 2;
    result.unreadable = why;
    return result;
  }
  for (const store::IntegrityFinding& f : file.integrity.findings) {
    // A negative page marks a finding that belongs to no single page.
    result.findings.push_back(f.page >= 0 ? "page " + std::to_string(f.page) + ": " + f.message
                                          : f.message);
  }
  if (file.recordsRead) {
    std::vector<std::string> more = tableFindings(file);
    result.findings.insert(result.findings.end(), more.begin(), more.end());
  } else {
    // Counts as a finding itself, so a file whose tables went unchecked never ends with exit code
    // 0.
    result.findings.push_back("the tables were not checked: the tree is damaged");
  }
  result.exitCode = result.findings.empty() ? 0 : 1;
  return result;
}

}  // namespace vellico::tools::vstore
