#include "store/file/transaction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "runtime/message_pump.h"
#include "store/btree.h"
#include "store/file/commit_log.h"
#include "store/store_file.h"

namespace vellico::store {
namespace {

constexpr std::uint8_t kMarkerKey[] = {0xFF};
constexpr std::uint32_t kControlReadMode = 0x40;     // read, deny none
constexpr std::uint32_t kControlCommitMode = 0x142;  // create, read and write: this opener alone

std::array<std::uint8_t, 4> idBytes(std::uint32_t id) {
  return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
          static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
}

// Creates the folders above `path` that are missing.
void createParentFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

RecordPtr markerFor(std::uint32_t id, const std::string& controlFile) {
  std::vector<std::uint8_t> data;
  const auto bytes = idBytes(id);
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
  const auto deadline = std::chrono::steady_clock::now() + CommitLog::controlFileWait();
  while (error == StoreError::kAccessDenied && std::chrono::steady_clock::now() < deadline) {
    runtime::peekMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    error = control.open(controlFile, kControlReadMode);
  }
  // A control file that does not exist holds no id: the commit point was passed.
  if (error == platform::FileError::kFileNotFound || error == platform::FileError::kPathNotFound) {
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
  controlFile_ = defaultControlFileName();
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

int Transaction::commit() {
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
  int error = control.open(controlFile_, kControlCommitMode);
  if (error != 0) {
    rollback();
    return error;
  }
  BTree controlTree(control);
  std::uint32_t id = idSource != nullptr ? idSource() : timeId();
  while (controlTree.find(idBytes(id)) != nullptr) ++id;
  controlTree.insert(RecordNode::make(idBytes(id), {}));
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
    if (RecordNode* record = controlTree.find(idBytes(id))) {
      controlTree.remove(record);
      const int controlError = CommitLog::commit(control);
      if (error == 0) error = controlError;
    }
  }
  control.close();
  if (error == 0) {
    for (StoreFile* file : changed) CommitLog::commitFinish(*file);
  }
  rollback();
  return error;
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
