// Commits that change several data files together, through a control file.
//
// The control file is a data file of its own holding, besides the empty
// record, one record per multi-file commit in progress: key = the 4-byte
// transaction id (little-endian), no data. Each changed file gets a marker
// record, key 0xFF, data = the id's 4 bytes, the control file's name and a
// terminating zero. The order of a multi-file commit:
//   1. the id record is added to the control file, which is committed;
//   2. each file gets its marker and its first commit phase (log pending);
//   3. the id record is removed and the control file committed: from this
//      moment the transaction counts as committed;
//   4. each file finishes its commit.
// A pending log whose marker names an id still in the control file is
// abandoned by the next header check; one whose id is gone is redone. A
// control file that does not exist holds no id, so its transactions count as
// committed; one that another process holds is waited for, for a bounded
// time, and read.
//
// Ids never repeat among commits that can meet: a new id is the time in
// seconds unless an id at or beyond it has been issued, then the next one.
// The control file keeps the last id issued in its header's last-record-
// number field, which its id records, having no record numbers, never use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellico::store {

class StoreFile;

enum class TransactionState {
  kCommitted,  // no marker, or its id has left the control file
  kOpen,       // the id is still in the control file
  kUndecided,  // the control file could not be read
};

// The marker check of a file whose header copy is the logged one.
TransactionState transactionState(StoreFile& file);
// Yes when the file's marker names a transaction still in progress.
bool isTransactionOpen(StoreFile& file);

class Transaction {
 public:
  // The process's transaction, created with the default control file.
  static Transaction& process();
  // "$XDG_STATE_HOME/vellico/vstore.tcf", by default
  // "~/.local/state/vellico/vstore.tcf": a per-user path that survives reboots.
  static std::string defaultControlFileName();

  Transaction() { init(); }
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Back to the default control file.
  void init();
  const std::string& controlFileName() const { return controlFile_; }
  // The "TCF=" option. Ids only have to differ among the transactions of one
  // control file (a marker names its own), so the last id this copy issued
  // is forgotten with the name.
  void setControlFileName(std::string name) {
    controlFile_ = std::move(name);
    issuedAny_ = false;
  }

  // Lists the file (once), at the head of the list.
  void addFile(StoreFile& file);
  // Commits every listed file together, then empties the list. Returns the
  // error; on error no listed file keeps its changes.
  int commit();
  // Forgets the changes of every listed file and empties the list.
  void rollback();
  // Why the last commit failed, when its number alone does not say which
  // file: "damaged control file: PATH". Empty otherwise.
  const std::string& failureText() const { return failureText_; }
  // The error number that goes with it.
  int failureError() const { return failureError_; }
  // Unlists a file that is going away.
  void forgetFile(StoreFile& file);
  const std::vector<StoreFile*>& files() const { return files_; }

  // Seconds of the local date and time, 32 bits with wrap-around.
  static std::uint32_t timeId();
  // Where new transaction ids start: timeId, unless a test that compares
  // files byte for byte fixes them (nullptr goes back to timeId).
  using IdSource = std::uint32_t (*)();
  static void setIdSource(IdSource source);

 private:
  // The id of the next multi-file commit: the time in seconds, unless an id
  // at or beyond it has been issued already; then the one after that.
  std::uint32_t newId(const StoreFile& control, const std::vector<StoreFile*>& files);

  // Opens the control file for a commit; one cut short before its first
  // header was whole is made anew.
  int openControlFile(StoreFile& control);

  std::string controlFile_;
  std::string failureText_;
  int failureError_ = 0;
  std::vector<StoreFile*> files_;
  std::uint32_t lastId_ = 0;
  bool issuedAny_ = false;
};

}  // namespace vellico::store
