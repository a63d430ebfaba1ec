// A pass of reads on one table: the reads inside it share the file's lock
// and header check a batch at a time, instead of taking them once each.
//
//   {
//     store::ReadPass pass(table);
//     store::SetFile(table);
//     for (;;) { store::Next(table); ... }
//   }
//
// A batch ends after 256 reads or 10 ms, whichever comes first, and before
// any call that is not a plain read (a write, a lock, a hold, a read of
// another file): the lock is released there, so a writer of another
// process waits at most about one batch, and the next batch checks the
// header again and sees what others committed in between. Within a batch
// the records are one committed state. Outside a pass every operation
// locks and checks the header once, as always.
//
// The reads of a batch hold the lock while the caller works between them:
// keep that work short and never wait (for input, a dialog, a network)
// inside a pass. Passes nest; the outermost one's end releases the lock.
#pragma once

#include "store/table_declaration.h"

namespace vellico::store {

class ReadPass {
 public:
  // A table that is not open yet gets no pass (its reads fail anyway).
  explicit ReadPass(TableDeclaration& table);
  ~ReadPass();
  ReadPass(const ReadPass&) = delete;
  ReadPass& operator=(const ReadPass&) = delete;

 private:
  TableDeclaration& table_;
  bool entered_ = false;
};

}  // namespace vellico::store
