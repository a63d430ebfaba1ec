// The commit of one data file through a log kept inside the file.
//
// A commit writes the new images of the pages that lie inside the old data,
// then the new header, one after another behind the data end; pages beyond
// the old data are written at their homes at once. The header fields
// logStart/logEnd bound the log: equal on disk means no log is pending;
// different means the images between them are the committed state and may
// not all have reached their homes yet.
//
// States of a file on the disk, and what moves it:
//   no log --commitPrepare (header with the log bounds flushed)--> log pending
//   log pending --commitFinish + closeLog--> no log (new state)
//   log pending --next header check: redo | abandon--> no log
// Before commitPrepare's header write has been flushed the old state stands
// (everything written lies beyond the old data end); from then until
// closeLog the next header check finishes the commit; after it the new state
// stands. A single-file commit flushes exactly four times: twice in
// commitPrepare, twice in closeLog. The first commit of a file that has no
// pages yet flushes once more, to put an empty header on the disk before
// anything lies behind it. A commit whose pending header cannot be flushed
// puts the old header back, with its log closed.
//
// A log whose file carries a marker record (key 0xFF: transaction id, then
// the control file's name) belongs to a multi-file commit: it is redone only
// once the id has left the control file.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace vellico::store {

class StoreFile;

class CommitLog {
 public:
  // commitPrepare, then commitFinish when it succeeded. Returns the error.
  static int commit(StoreFile& file);
  // Gives every changed page its slot, writes the pages and the log, and
  // marks the log pending on the disk. On failure the disk keeps the old
  // state and the changes are discarded. 2 "File Not Found", before anything
  // is written, when the file's name no longer names the open file (it was
  // deleted or replaced under this opening).
  static int commitPrepare(StoreFile& file);
  // Writes the logged pages and the header home and closes the log. After a
  // write failure here the log is finished once more from the disk; when
  // that fails too the error is reported, the disk keeps the pending log
  // (the committed state) and the next header check finishes it.
  static int commitFinish(StoreFile& file);
  // On the disk: logStart = logEnd = data end of the header found there.
  static void closeLog(StoreFile& file);
  // The part of the header check that meets a pending log: read through it
  // in reader mode, redo it as a writer, abandon it when its multi-file
  // transaction is still open. 0, or the open's error: 5 when that cannot be
  // decided, 36 when the logged header is not a header.
  static int checkPendingLog(StoreFile& file);

  // How long the check waits for a control file another process holds.
  static void setControlFileWait(std::chrono::milliseconds wait);
  static std::chrono::milliseconds controlFileWait();

  // One image of a pending log: its home offset, where it lies in the log,
  // and its slot's size.
  struct LoggedImage {
    std::uint32_t home;
    std::uint32_t position;
    std::uint32_t slot;
  };

 private:
  // Writes every logged image at its home, then closes the log.
  static void redo(StoreFile& file, const std::vector<LoggedImage>& images);
};

}  // namespace vellico::store
