// The invariant check of a whole data file, as it stands on the disk.
//
// It reads the file through the file layer without changing anything and
// reports every broken rule it finds, instead of ending the process:
//   - the header: length, magic, home offset, log bounds (a closed log sits
//     at the data end; a pending log is walked and must stay in the file);
//   - the blocks: in class order, not overlapping, each a whole number of
//     slots, all inside the file;
//   - the tree: every page decodes, lies on a slot boundary of its block and
//     names its own offset, index levels step down by one to the leaves,
//     keys are strictly ordered inside and across pages, each separator is a
//     key without data equal to its child's first key, every child's keys
//     stay below the next separator, the file starts with the empty record,
//     no page is empty or reached twice, stored size bounds are exact;
//   - no holes: every slot of every block holds a page of the tree.
// A file of zero bytes is a new, empty file and passes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "store/file/file_header.h"

namespace vellico::store {

struct IntegrityFinding {
  std::int32_t page = -1;  // the page concerned, or -1 for the file as a whole
  std::string message;
};

struct IntegrityOptions {
  // Owner string of an enciphered file; empty for a plain one.
  std::string owner;
  // A pending log is normally a finding (every commit closes its log). With
  // this set the committed state is checked through the log instead, as a
  // reader would see it.
  bool allowPendingLog = false;
};

struct IntegrityReport {
  std::vector<IntegrityFinding> findings;
  std::uint64_t pages = 0;
  std::uint64_t records = 0;  // leaf records, the empty record not counted
  int depth = 0;              // levels of the tree, leaves included
  bool newFile = false;       // zero bytes
  bool logPending = false;
  // The file starts with a whole header with the magic (deciphered with the
  // owner string), kept in `header`: a data file, though maybe a damaged one.
  bool dataFile = false;
  FileHeader header;

  bool ok() const { return findings.empty(); }
  // One finding per line, "page N: message" or the message alone.
  std::string describe() const;
};

// Checks the data file `path`, opened read-only with deny-none sharing.
// While it reads, it holds a reader slot so that no writer changes the file
// underneath.
IntegrityReport checkIntegrity(const std::string& path, const IntegrityOptions& options = {});

// Checks a data file held in memory.
IntegrityReport checkIntegrityOfImage(std::span<const std::uint8_t> file,
                                      const IntegrityOptions& options = {});

}  // namespace vellico::store
