#include "store/table/large_fields.h"

#include <gtest/gtest.h>

#include "store/file/store_file.h"
#include "tests/store/file/store_test_support.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

// A plain table with two large fields: a text memo of 600 bytes and a
// length-prefixed one of 300.
class LargeFields : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    t_ = &plainTable("MEMOS");
    memo_ = {{"MEM:NOTES", 9}, {"", 0}, nullptr, nullptr, 0x00, 600};
    blob_ = {{"MEM:DATA", 8}, {"", 0}, nullptr, nullptr, kLengthPrefixedLargeField, 300};
    fields_[0] = &memo_;
    fields_[1] = &blob_;
    t_->table.largeFields = fields_;
    t_->table.largeFieldCount = 2;
    Create(t_->table);
    Open(t_->table, 0x42);
    ASSERT_EQ(lastError(), 0);
  }
  TableDeclaration& table() { return t_->table; }
  // Large-field chunk records in the file as it stands on disk.
  std::size_t chunksOnDisk() {
    StoreFile file;
    if (file.open(path("MEMOS.VDB"), 0x40) != 0) return 999;
    std::size_t n = 0;
    for (const std::string& key : keys(file)) {
      if (key.size() > 4 && static_cast<std::uint8_t>(key[4]) == 0xFC) ++n;
    }
    file.close();
    return n;
  }

  TestTable* t_ = nullptr;
  LargeFieldDeclaration memo_{};
  LargeFieldDeclaration blob_{};
  LargeFieldDeclaration* fields_[2] = {nullptr, nullptr};
};

TEST_F(LargeFields, SlicesAreWrittenWithTheRecordAndReadBack) {
  const std::string longText(520, 'x');  // three chunks
  LargeFieldWrite(table(), 1, 1, 520, longText);
  LargeFieldWrite(table(), 1, 521, 530, "tail");
  LargeFieldWrite(table(), 2, 1, 3, std::string("a\0b", 3));
  fillPlain(*t_, "rec", 1);
  Add(table());
  ASSERT_EQ(lastError(), 0);
  const std::int32_t record = Pointer(table());

  LargeFieldWrite(table(), 1, 1, 600, "");  // the buffer now blank
  EXPECT_EQ(LargeFieldSize(table(), 1), 0);
  GetByPointer(table(), record);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(LargeFieldSize(table(), 1), 524);  // trailing blanks are not kept
  EXPECT_EQ(LargeFieldRead(table(), 1, 519, 524), "xxtail");
  EXPECT_EQ(LargeFieldRead(table(), 1, 598, 700), "   ");  // cut to the field
  EXPECT_EQ(LargeFieldRead(table(), 1, 5, 4), "");
  EXPECT_EQ(LargeFieldSize(table(), 2), 3);
  EXPECT_EQ(LargeFieldRead(table(), 2, 1, 3), std::string("a\0b", 3));

  LargeFieldRead(table(), 3, 1, 1);
  EXPECT_EQ(lastError(), 47);
}

// Properties of large fields are not kept: both operations answer 80 on an
// open table (37 on a closed one) and the registration block does not offer
// them.
TEST_F(LargeFields, PropertiesAreRefusedAsUnsupported) {
  LargeFieldSetProperty(table(), 1, "PROP", "value");
  EXPECT_EQ(lastError(), 80);
  EXPECT_EQ(LargeFieldGetProperty(table(), 1, "PROP"), "");
  EXPECT_EQ(lastError(), 80);
  Close(table());
  LargeFieldGetProperty(table(), 1, "PROP");
  EXPECT_EQ(lastError(), 37);
}

TEST_F(LargeFields, NoMemoLeavesThemUnreadAndUnwrittenAndDeleteRemovesThem) {
  LargeFieldWrite(table(), 1, 1, 5, "first");
  fillPlain(*t_, "rec", 1);
  Add(table());
  const std::int32_t record = Pointer(table());
  LargeFieldWrite(table(), 1, 1, 5, "xxxxx");

  NoMemo(table());
  GetByPointer(table(), record);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(LargeFieldRead(table(), 1, 1, 5), "xxxxx");  // not loaded
  fillPlain(*t_, "rec2", 2);
  Put(table());  // leaves the stored memo alone
  ASSERT_EQ(lastError(), 0);
  GetByPointer(table(), record);
  EXPECT_EQ(LargeFieldRead(table(), 1, 1, 5), "first");

  EXPECT_EQ(chunksOnDisk(), 1u);
  Delete(table());
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(chunksOnDisk(), 0u);
}

}  // namespace
}  // namespace vellico::store::testing
