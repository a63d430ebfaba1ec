// A pass of reads over one table, in batches.
//
//   {
//     store::ReadPass pass(table);
//     store::SetFile(table);
//     for (;;) { store::Next(table); ... }
//   }
//
// Each reading operation (Next, Previous, a Get) takes a lock and reads the
// file's header, and ends by releasing it. While a ReadPass lives, the
// table's reads share that lock and header check in batches: a batch ends
// after 256 reads or 10 ms, whichever comes first, so a writer waits no
// longer than that, and what other processes committed is seen at the start
// of each batch; within a batch the records are one committed state. The
// reads take a reader slot, so that copies reading at once do not exclude
// each other.
//
// Anything but a plain read (a write, a lock, a hold, a transaction), a call
// on another file, or the end of the pass ends the batch under way first, so
// a kept reader slot never waits for anything. Reads outside a pass keep
// their lock per operation. Between two reads of a pass the lock may still
// be held: keep the work between them short, and end the pass before
// waiting for anything (input, another process). Passes nest; the outermost
// one's end lets the lock go.
#pragma once

#include "store/table_declaration.h"

namespace vellico::store {

class ReadPass {
 public:
  // REQUIRES: `table` outlives the pass. On a table not open yet the pass
  // does nothing.
  explicit ReadPass(TableDeclaration& table);
  ~ReadPass();
  ReadPass(const ReadPass&) = delete;
  ReadPass& operator=(const ReadPass&) = delete;

 private:
  TableDeclaration& table_;
  bool entered_ = false;
};

}  // namespace vellico::store
