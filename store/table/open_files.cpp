/*
 * Shares one StoreFile among all users of a path through a process-wide list with use counts.
 * acquireFile adds a use and releaseFile takes one back, so the two must be paired. The entry goes
 * with its last use; earlier releases only end the operation under way, unless a transaction holds
 * the file.
 */
#include "store/table/open_files.h"

#include <algorithm>
#include <list>
#include <memory>

#include "store/file/store_file.h"
#include "store/file/transaction.h"
#include "store/key/table_records.h"

namespace vellico::store {
namespace {

constexpr std::uint32_t kReadWriteBit = 0x02;

struct OpenFile {
  std::string path;
  // Held by pointer, so the address handed to callers stays the same while other entries come and
  // go.
  std::unique_ptr<StoreFile> file;
  int uses = 0;
};

std::list<OpenFile>& openFiles() {
  static std::list<OpenFile> files;
  return files;
}

}  // namespace

std::int32_t acquireFile(const std::string& path, std::string_view owner, std::uint32_t mode,
                         StoreFile** file) {
  std::int32_t error = 0;
  OpenFile* entry = nullptr;
  for (OpenFile& candidate : openFiles()) {
    if (candidate.path == path) entry = &candidate;
  }
  if (entry != nullptr) {
    ++entry->uses;
    // A use that arrives while the first open failed tries the open again.
    if (!entry->file->isOpen()) error = entry->file->open(path, mode, owner);
  } else {
    openFiles().push_front(OpenFile{path, std::make_unique<StoreFile>(), 1});
    entry = &openFiles().front();
    error = entry->file->open(path, mode, owner);
  }
  if (error == 0 && (mode & kReadWriteBit) != 0) entry->file->beginWriting();
  // Data records are only read through the readers that expand them.
  entry->file->setPackableKey(isDataRecordKey);
  *file = entry->file.get();
  return error;
}

std::int32_t releaseFile(StoreFile* file) {
  auto& files = openFiles();
  for (auto it = files.begin(); it != files.end(); ++it) {
    // A file that is not in the list falls through to the end and returns 0.
    if (it->file.get() != file) continue;
    if (--it->uses > 0)
      return file->isOpen() && !heldByTransaction(file) ? file->endOperation() : 0;
    const std::int32_t error = file->isOpen() ? file->close() : 0;
    // The entry goes even when closing returned an error, and the StoreFile with it, so the
    // caller's pointer is dead after the last release.
    files.erase(it);
    return error;
  }
  return 0;
}

bool heldByTransaction(const StoreFile* file) {
  const auto& files = Transaction::process().files();
  return std::find(files.begin(), files.end(), file) != files.end();
}

int fileUseCount(const std::string& path) {
  for (const OpenFile& entry : openFiles()) {
    if (entry.path == path) return entry.uses;
  }
  return 0;
}

}  // namespace vellico::store
