// A pass of reads over one table, in batches.
//
// Each reading operation (Next, Previous, a Get) takes a lock and reads the
// file's header, and ends by releasing it. While a ReadPass lives, the
// table's reading operations share that lock and header check in batches: a
// batch ends after 256 reads or 10 ms, whichever comes first, so a writer
// waits no longer than that, and what other processes committed is seen at
// the start of each batch. The reads take a reader slot, so that copies
// reading at once do not exclude each other.
//
// A write, a transaction, another table's operation on the same file or the
// end of the pass ends the batch under way; reads outside a pass keep their
// lock per operation. Between two reads of a pass the lock may still be
// held: end the pass before waiting for anything (input, another process).
#pragma once

#include "store/table_declaration.h"

namespace vellico::store {

class ReadPass {
 public:
  // REQUIRES: `table` is open and outlives the pass (on a table not open
  // yet the pass does nothing).
  explicit ReadPass(TableDeclaration& table);
  ~ReadPass();
  ReadPass(const ReadPass&) = delete;
  ReadPass& operator=(const ReadPass&) = delete;

 private:
  TableDeclaration& table_;
};

}  // namespace vellico::store
