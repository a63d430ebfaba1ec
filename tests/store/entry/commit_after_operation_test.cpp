/*
 * Checks when the store commits by itself after an operation, by sending one operation through
 * storeEntry and looking at whether the file still has unsaved changes. Each case opens a new file
 * in its own temporary folder, changes it with records, then attaches it to a table state whose
 * flags are set by hand. Hold and Copy are replaced by a handler that does nothing, so a commit
 * can come only from what storeEntry does around the operation. The handler table is shared by the
 * process, so it is copied first and put back after the loop.
 */
#include "store/entry/commit_after_operation.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/error_state.h"
#include "store/file/page_cache.h"
#include "store/file/store_file.h"
#include "store/page/btree.h"
#include "store/page/record_node.h"
#include "store/store_entry.h"
#include "store/table/table_operations.h"
#include "tests/store/entry/descriptor_builder.h"
#include "tests/support/temp_folder.h"

namespace vellico::store {
namespace {

using testing::DescriptorBuilder;
using testing::TestTable;
using namespace StateFlag;

std::int32_t succeed(TableState&, DriverCall&, std::int32_t&) {
  return 0;
}

// Adds `count` records of `size` bytes, enough records to change many pages.
void addRecords(StoreFile& file, int count, std::size_t size) {
  BTree tree(file);
  const std::vector<std::uint8_t> data(size, 0x5A);
  for (int i = 0; i < count; ++i) {
    // The counter goes in high byte first, so the keys ascend byte by byte: record 299 gets 0x10,
    // 0x01, 0x2B.
    const std::uint8_t key[] = {0x10, static_cast<std::uint8_t>(i >> 8),
                                static_cast<std::uint8_t>(i)};
    tree.insert(RecordNode::make(key, data));
  }
}

struct CommitCase {
  const char* what;
  std::uint8_t flags;
  int records;  // records of 3000 bytes added before the call
  bool committed;
};

TEST(CommitAfterOperation, CommitsUnlessStreamingOrATransactionHoldsItBack) {
  const CommitCase cases[] = {
      {"open table", kIsOpen, 3, true},
      {"in a transaction", kIsOpen | kInTransaction, 3, false},
      {"streaming, few pages", kIsOpen | kStreaming, 3, false},
      {"streaming, many pages", kIsOpen | kStreaming, 300, true},
      {"streaming in a transaction, many pages", kIsOpen | kStreaming | kInTransaction, 300, false},
      {"closed table", 0, 3, false},
  };
  TableOperations saved = tableOperations();
  tableOperations().handlers[static_cast<int>(Op::Hold)] = succeed;
  tableOperations().handlers[static_cast<int>(Op::Copy)] = succeed;
  for (const CommitCase& c : cases) {
    SCOPED_TRACE(c.what);
    vellico::testing::TempFolder folder("vellico-commit");
    StoreFile file;
    ASSERT_EQ(file.open(folder.file("COMMIT.VDB"), 0x142), 0);
    addRecords(file, c.records, 3000);
    ASSERT_TRUE(file.changed());
    // Proves the setup before the call: the streaming rows differ only if 300 records reach
    // kStreamingPageLimit and 3 records stay below it.
    if (c.records >= 300) {
      ASSERT_GE(file.cache().changedCount(), kStreamingPageLimit);
    } else {
      ASSERT_LT(file.cache().changedCount(), kStreamingPageLimit);
    }

    TestTable t(DescriptorBuilder().text(0, "T:A", 4).done(), 4, {}, {}, storeEntry);
    DriverCall name;
    // Name works on a closed table and leaves a state behind, which the next lines turn into the
    // state of this case.
    storeEntry(static_cast<int>(Op::Name), &t.table, name);
    TableState& state = *tableStateOf(t.table);
    state.flags = c.flags;
    state.file = &file;
    DriverCall call;
    // Hold needs an open table, Copy a closed one: each runs in its state.
    storeEntry(static_cast<int>(c.flags & kIsOpen ? Op::Hold : Op::Copy), &t.table, call);
    EXPECT_EQ(runtime::errorState().code(), 0);
    EXPECT_EQ(file.changed(), !c.committed);
    EXPECT_EQ(file.readerMode(), c.committed);  // a commit ends writing
    // The state points at the local file, so it has to go before the file leaves scope.
    discardTableState(t.table);
    file.discardChanges();
  }
  tableOperations() = saved;
}

}  // namespace
}  // namespace vellico::store
