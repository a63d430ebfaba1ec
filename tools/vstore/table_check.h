// The whole check of a data file: its structure (store/integrity_check.h)
// and, over a sound tree, its tables:
//   - every name record holds a table number, no number is named twice, and
//     every other record belongs to a named table;
//   - every table has its definition, readable and fitting its record
//     length, a record count record and one count record per key (but a
//     temporary index, whose count lives with its entries in memory);
//   - data records are as long as the definition says, and the records'
//     count is the number of data records;
//   - every data record has exactly the entries its stored definition
//     implies in each key, every entry points at an existing record whose
//     image it carries, a unique key holds each value once, and each key's
//     count is its number of entries;
//   - table and record numbers stay at or below the file's last record number;
//   - large-field chunks belong to existing records and large fields.
// A key's entries from its first unindexed record number on may be missing
// or out of date (appended records, deferred keys): they are not held to
// the entry rules, only counted. Temporary indexes keep their entries in
// memory and are not looked at.
#pragma once

#include <string>
#include <vector>

#include "tools/vstore/data_file.h"

namespace vellico::tools::vstore {

// The table-level findings of a file whose records were read.
std::vector<std::string> tableFindings(const DataFile& file);

struct FileCheck {
  // 0 sound, 1 findings, 2 the file cannot be read.
  int exitCode = 0;
  std::vector<std::string> findings;  // the structure's, then the tables'
  std::string unreadable;             // why, for exit code 2

  // One finding per line; "" for a sound file.
  std::string describe() const;
};

struct CheckOptions {
  // A commit always closes its log; a test that left no process behind can
  // insist on it. Otherwise a pending log is read through, as a reader would.
  bool pendingLogIsFinding = false;
  // The owner text of an enciphered file; empty for a plain one.
  std::string owner;
};

// Checks the data file `path` without changing it. Test fixtures call it on
// every file they leave: EXPECT_EQ(checkDataFile(path).describe(), "").
FileCheck checkDataFile(const std::string& path, const CheckOptions& options = {});

}  // namespace vellico::tools::vstore
