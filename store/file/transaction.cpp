#include "store/file/transaction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "runtime/byte_order.h"
#include "runtime/error_codes.h"
#include "runtime/message_pump.h"
#include "store/file/commit_log.h"
#include "store/file/file_header.h"
#include "store/file/store_file.h"
#include "store/page/btree.h"

namespace vellico::store {
namespace {

constexpr std::uint8_t kMarkerKey[] = {0xFF};
constexpr std::uint32_t kControlReadMode = 0x40;     // read, deny none
constexpr std::uint32_t kControlCommitMode = 0x142;  // create, read and write: this opener alone

// Creates the folders above `path` that are missing.
void createParentFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

std::uint32_t idOf(std::span<const std::uint8_t> bytes) {
  return runtime::loadLittle32(bytes.data());
}

// Ids wrap around in 32 bits: "later" is the nearer way round.
bool later(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(a - b) > 0;
}

// The control file keeps the last id it issued where a data file keeps its
// last record number (its records carry no record numbers of their own), in
// the same big-endian order.
std::uint32_t lastIssuedId(const StoreFile& control) {
  return runtime::loadBig32(control.lastRecordNumber().data());
}

void keepIssuedId(StoreFile& control, std::uint32_t id) {
  control.setRecordNumber(runtime::bigBytes32(id));
}

RecordPtr markerFor(std::uint32_t id, const std::string& controlFile) {
  std::vector<std::uint8_t> data;
  const auto bytes = runtime::littleBytes32(id);
  data.insert(data.end(), bytes.begin(), bytes.end());
  data.insert(data.end(), controlFile.begin(), controlFile.end());
  data.push_back(0);
  return RecordNode::make(kMarkerKey, data);
}

}  // namespace

TransactionState transactionState(StoreFile& file) {
  const RecordNode* marker = BTree(file).find(kMarkerKey);
  if (marker == nullptr) return TransactionState::kCommitted;
  const std::span<const std::uint8_t> data = marker->data();
  if (data.size() < 5) return TransactionState::kUndecided;
  const auto end = std::find(data.begin() + 4, data.end(), std::uint8_t{0});
  const std::string controlFile(data.begin() + 4, end);

  StoreFile control;
  int error = control.open(controlFile, kControlReadMode);
  // Another process's multi-file commit holds the control file only briefly.
  const std::int64_t deadline =
      platform::elapsedMilliseconds() + CommitLog::controlFileWait().count();
  while (error == ErrorCode::kAccessDenied && platform::elapsedMilliseconds() < deadline) {
    runtime::peekMessages();
    platform::Clock::current().sleep(10);
    error = control.open(controlFile, kControlReadMode);
  }
  // A control file that does not exist holds no id: the commit point was passed.
  if (error == ErrorCode::kFileNotFound || error == ErrorCode::kPathNotFound) {
    return TransactionState::kCommitted;
  }
  if (error != 0) return TransactionState::kUndecided;
  const bool open = BTree(control).find(data.first(4)) != nullptr;
  control.close();
  return open ? TransactionState::kOpen : TransactionState::kCommitted;
}

bool isTransactionOpen(StoreFile& file) {
  return transactionState(file) == TransactionState::kOpen;
}

Transaction& Transaction::process() {
  static Transaction transaction;
  return transaction;
}

std::string Transaction::defaultControlFileName() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/vellico/vstore.tcf";
  const char* home = std::getenv("HOME");
  const std::string base = home != nullptr && home[0] == '/' ? home : "";
  return base + "/.local/state/vellico/vstore.tcf";
}

Transaction::~Transaction() {
  for (StoreFile* file : files_) {
    file->listed_ = false;
    file->transaction_ = nullptr;
  }
}

void Transaction::init() {
  setControlFileName(defaultControlFileName());
}

void Transaction::addFile(StoreFile& file) {
  if (file.listed_) return;
  file.listed_ = true;
  file.transaction_ = this;
  files_.insert(files_.begin(), &file);
}

void Transaction::forgetFile(StoreFile& file) {
  std::erase(files_, &file);
  file.listed_ = false;
  file.transaction_ = nullptr;
}

namespace {
Transaction::IdSource idSource = nullptr;
}  // namespace

void Transaction::setIdSource(IdSource source) {
  idSource = source;
}

std::uint32_t Transaction::timeId() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::uint32_t year = static_cast<std::uint32_t>(local.tm_year) + 1900;
  // Every fourth year a leap year: enough for an id that only has to be new.
  const std::uint32_t days =
      (year - 1970) * 365 + (year - 1969) / 4 + static_cast<std::uint32_t>(local.tm_yday);
  return days * 86400 + static_cast<std::uint32_t>(local.tm_hour) * 3600 +
         static_cast<std::uint32_t>(local.tm_min) * 60 + static_cast<std::uint32_t>(local.tm_sec);
}

std::uint32_t Transaction::newId(const StoreFile& control, const std::vector<StoreFile*>& files) {
  // An id gone from the control file may still be the marker of a log that
  // no one has finished yet: taking it again would make that committed log
  // look open. So an id follows every id issued before it, by any copy
  // (the control file's count), by this one, and by whoever wrote the
  // markers of these files (in case the control file was made anew).
  std::uint32_t id = idSource != nullptr ? idSource() : timeId();
  const auto follow = [&id](std::uint32_t issued) {
    if (!later(id, issued)) id = issued + 1;
  };
  if (lastIssuedId(control) != 0) follow(lastIssuedId(control));
  if (issuedAny_) follow(lastId_);
  for (StoreFile* file : files) {
    const RecordNode* marker = BTree(*file).find(kMarkerKey);
    if (marker != nullptr && marker->data().size() >= 4) follow(idOf(marker->data().first(4)));
  }
  return id;
}

int Transaction::commit() {
  // Another table's Commit of the same transaction finds the list empty and
  // leaves the reason of the first one's failure standing.
  if (!files_.empty()) {
    failureText_.clear();
    failureError_ = 0;
  }
  std::vector<StoreFile*> changed;
  for (StoreFile* file : files_) {
    if (file->changed()) changed.push_back(file);
  }
  if (changed.empty()) {
    rollback();
    return 0;
  }
  if (changed.size() == 1) {
    const int error = CommitLog::commit(*changed.front());
    rollback();
    return error;
  }

  if (controlFile_ == defaultControlFileName()) createParentFolders(controlFile_);
  StoreFile control;
  int error = openControlFile(control);
  // One control file serves every data folder of the user: another copy's
  // multi-file commit holds it only briefly, so it is waited for.
  const std::int64_t deadline =
      platform::elapsedMilliseconds() + CommitLog::controlFileWait().count();
  while (error == ErrorCode::kAccessDenied && platform::elapsedMilliseconds() < deadline) {
    runtime::peekMessages();
    platform::Clock::current().sleep(5);
    error = openControlFile(control);
  }
  if (error != 0) {
    if (error == ErrorCode::kInvalidDataFile) {
      failureText_ = "damaged control file: " + controlFile_;
      failureError_ = error;
    }
    rollback();
    return error;
  }
  BTree controlTree(control);
  std::uint32_t id = newId(control, changed);
  while (controlTree.find(runtime::littleBytes32(id)) != nullptr) ++id;
  keepIssuedId(control, id);
  lastId_ = id;
  issuedAny_ = true;
  controlTree.insert(RecordNode::make(runtime::littleBytes32(id), {}));
  error = CommitLog::commit(control);
  if (error != 0) {
    control.close();
    rollback();
    return error;
  }

  bool logsLeftPending = false;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    StoreFile& file = *changed[i];
    BTree tree(file);
    if (RecordNode* old = tree.find(kMarkerKey)) tree.remove(old);
    tree.insert(markerFor(id, controlFile_));
    error = CommitLog::commitPrepare(file);
    if (error == 0) continue;
    for (std::size_t j = 0; j < i; ++j) {
      StoreFile& earlier = *changed[j];
      if (!earlier.changed()) continue;
      CommitLog::closeLog(earlier);
      if (earlier.osFile().writeError() != 0) logsLeftPending = true;
    }
    break;
  }

  // Removing the id commits the transaction. A log that could not be
  // abandoned still names it, so the id stays to keep that log abandoned.
  if (!logsLeftPending) {
    if (RecordNode* record = controlTree.find(runtime::littleBytes32(id))) {
      controlTree.remove(record);
      const int controlError = CommitLog::commitPrepare(control);
      if (error == 0) error = controlError;
    }
  }
  if (error == 0) {
    // Committed. A file that cannot finish keeps its log for the next
    // opening, and the failure is reported.
    int finishError = CommitLog::commitFinish(control);
    for (StoreFile* file : changed) {
      const int fileError = CommitLog::commitFinish(*file);
      if (finishError == 0) finishError = fileError;
    }
    error = finishError;
  }
  control.close();
  rollback();
  return error;
}

int Transaction::openControlFile(StoreFile& control) {
  int error = control.open(controlFile_, kControlCommitMode);
  if (error != ErrorCode::kInvalidDataFile) return error;
  // A file shorter than a header never held an id: its first commit puts a
  // whole header down before anything else. Made anew, nothing is lost.
  platform::FileError sizeError = platform::FileError::kNone;
  std::int64_t size = -1;
  if (auto file = platform::FileSystem::current().open(
          controlFile_, platform::OpenMode::kRead | platform::OpenMode::kDenyNone, &sizeError)) {
    size = file->size();
  }
  if (size < 0 || size >= static_cast<std::int64_t>(kHeaderSize)) return error;
  if (platform::FileSystem::current().remove(controlFile_) != platform::FileError::kNone) {
    return error;
  }
  return control.open(controlFile_, kControlCommitMode);
}

void Transaction::rollback() {
  for (StoreFile* file : files_) {
    file->discardChanges();
    file->listed_ = false;
    file->transaction_ = nullptr;
  }
  files_.clear();
}

}  // namespace vellico::store
