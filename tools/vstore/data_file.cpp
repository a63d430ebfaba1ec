#include "tools/vstore/data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "runtime/error_codes.h"
#include "store/file/store_file.h"
#include "store/internal_error.h"
#include "store/page/btree.h"
#include "store/page/record_node.h"

namespace vellico::tools::vstore {
namespace {

// Read only, deny none: beside the program, which opens with 0x42.
constexpr std::uint32_t kReadOnlyDenyNone = 0x40;

// A consistency check of the store failing while the file is read.
struct StoreCheckFailed {
  int line;
};

// Turns the store's internal-error report into an exception for the time of
// the read, so that an unexpected fault ends the read, not the tool.
class InternalErrorTrap {
 public:
  InternalErrorTrap()
      : previous_(store::setInternalErrorHook([](int line, const std::string&, const std::string&) {
          throw StoreCheckFailed{line};
        })) {}
  ~InternalErrorTrap() { store::setInternalErrorHook(previous_); }
  InternalErrorTrap(const InternalErrorTrap&) = delete;
  InternalErrorTrap& operator=(const InternalErrorTrap&) = delete;

 private:
  store::InternalErrorHook previous_;
};

// The store reports a file its permissions keep from this user and one that
// another process holds both as 5; only the first is for the user to mend.
bool permissionDenied(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0 && errno == EACCES;
}

std::string openErrorText(int error, const std::string& path, bool withOwner) {
  switch (error) {
    case ErrorCode::kFileNotFound:
      return "no such file";
    case ErrorCode::kPathNotFound:
      return "no such directory";
    case ErrorCode::kAccessDenied:
      if (permissionDenied(path)) return "permission denied";
      return "access denied (held by another process, or a pending transaction cannot be decided)";
    case ErrorCode::kFileAlreadyLocked:
      return "another Vellico process holds the data files (it may have been stopped)";
    case ErrorCode::kInvalidDataFile:
      return withOwner ? "not a data file, or not enciphered with the owner text given"
                       : "not a data file";
    default:
      return "cannot be opened (error " + std::to_string(error) + ")";
  }
}

void walkRecords(store::StoreFile& file, std::vector<StoredRecord>& records) {
  store::BTree tree(file);
  store::RecordPtr position = store::RecordNode::make({}, {});
  for (const store::RecordNode* next = tree.findAfter(*position); next != nullptr;
       next = tree.findAfter(*position)) {
    const auto key = next->key();
    const auto data = next->data();
    records.push_back({{key.begin(), key.end()}, {data.begin(), data.end()}});
    position = next->copyKey();
  }
}

}  // namespace

int readDataFile(const std::string& path, DataFile& out, std::string& why, bool allowPendingLog,
                 const std::string& owner) {
  out = DataFile{};
  out.path = path;
  // The file layer refuses a directory as access denied, which would send
  // the user looking for another process.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    why = "is a directory";
    return ErrorCode::kAccessDenied;
  }
  InternalErrorTrap trap;
  store::StoreFile file;
  try {
    store::IntegrityOptions options;
    options.allowPendingLog = allowPendingLog;
    options.owner = owner;
    if (const int error = file.open(path, kReadOnlyDenyNone, owner); error != 0) {
      if (error == 36) {
        // A data file whose header the store refuses (blocks that end past
        // the file, say) is a damaged file, not a foreign one: the check
        // tells what is wrong with it.
        store::IntegrityReport report = store::checkIntegrity(path, options);
        if (report.dataFile && !report.ok()) {
          out.header = report.header;
          out.integrity = std::move(report);
          return 0;
        }
      }
      why = openErrorText(error, path, !owner.empty());
      return error;
    }
    out.header = file.header();
    file.close();

    out.integrity = store::checkIntegrity(path, options);
    if (!out.integrity.ok()) return 0;

    if (const int error = file.open(path, kReadOnlyDenyNone, owner); error != 0) {
      why = openErrorText(error, path, !owner.empty());
      return error;
    }
    if (!file.checkHeader()) {
      file.close();
      why = "its header cannot be read";
      return ErrorCode::kInvalidDataFile;
    }
    out.header = file.header();
    walkRecords(file, out.records);
    out.recordsRead = true;
    file.close();
  } catch (const StoreCheckFailed& failed) {
    why = "unreadable: the store's check " + std::to_string(failed.line) + " failed";
    return ErrorCode::kInvalidDataFile;
  }
  return 0;
}

}  // namespace vellico::tools::vstore
