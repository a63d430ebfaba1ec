// A data file as the tool sees it: opened read-only with deny-none sharing,
// so it can be looked at while the program runs, and never written.
//
// The file's structure is checked first (store/integrity_check.h); only a
// sound tree is walked, inside one operation of the store so that no writer
// commits while the records are read. A pending log is read through as any
// reader would, never redone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/file/file_header.h"
#include "store/integrity/integrity_check.h"

namespace vellico::tools::vstore {

struct StoredRecord {
  std::vector<std::uint8_t> key;
  std::vector<std::uint8_t> data;
};

struct DataFile {
  std::string path;
  store::FileHeader header;
  store::IntegrityReport integrity;
  // Every record in key order, the file's empty first record left out.
  // Filled only when the integrity check found nothing.
  std::vector<StoredRecord> records;
  bool recordsRead = false;
};

// Opens `path` and reads it, deciphered with `owner` when that is not empty.
// Returns 0, or the store's error when the file cannot be read at all (2
// missing, 3 no such directory, 5 permission denied or held by another
// process, 36 not a data file or not enciphered with `owner`, ...) with
// `why` saying so in words.
int readDataFile(const std::string& path, DataFile& out, std::string& why,
                 bool allowPendingLog = true, const std::string& owner = {});

}  // namespace vellico::tools::vstore
