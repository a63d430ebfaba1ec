/*
 * Builds records from a fixed key and several data areas, and compares what they give back with
 * plain byte vectors. Every case goes through the same reads: whole data, a part, the leading
 * bytes, appending from an offset, and a copy, so packed and unpacked records must answer alike.
 * The second test covers where they differ: a packed record refuses to hand out its data as one
 * span.
 */
#include "store/page/record_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/store/page/tree_checks.h"
#include "tests/store/file/internal_error_probe.h"

namespace vellico::store {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::bytesOf;
using testing::internalErrorOf;

// A bookmark-like data area: short texts in long blank fields.
Bytes paddedData(std::size_t length, const std::string& head, std::size_t tailAt = 0,
                 const std::string& tail = "") {
  // The length holds only while head and tail fit inside it; a head longer than the area would
  // make the string grow.
  std::string data(length, ' ');
  data.replace(0, head.size(), head);
  if (!tail.empty()) data.replace(tailAt, tail.size(), tail);
  return bytesOf(data);
}

// Sizing the buffer this way needs recordLength() to count the data as expanded, even when the
// record is packed.
Bytes allDataOf(const RecordNode& record) {
  Bytes out(record.recordLength() - record.keyLength());
  EXPECT_EQ(record.copyData(out.data(), out.size()), out.size());
  return out;
}

TEST(PackedRecord, HoldsLongRunsCodedAndGivesBackEveryByte) {
  struct Case {
    const char* what;
    Bytes data;
    bool packed;
  };
  const std::vector<Case> cases = {
      {"a bookmark's blank fields", paddedData(6555, "Garden diary 12", 1555, "notes"), true},
      {"a run that reaches the end", paddedData(400, "x"), true},
      {"one run of a single byte", Bytes(300, 'a'), true},
      {"data too short to pack", paddedData(40, "short"), false},
      {"no runs at all",
       [] {
         Bytes d(500);
         // Neighbours differ by 7 modulo 256, so no two adjacent bytes are equal.
         for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i * 7);
         return d;
       }(),
       false},
  };
  const Bytes key = bytesOf("\x01\x02\x03\x04\x05key");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordPtr record = RecordNode::makePacked(key, c.data);
    EXPECT_EQ(record->packed(), c.packed);
    EXPECT_EQ(record->recordLength(), key.size() + c.data.size());
    EXPECT_EQ(Bytes(record->key().begin(), record->key().end()), key);
    EXPECT_EQ(allDataOf(*record), c.data);

    // Part of the data, and the leading bytes across the key's end.
    Bytes part(10, 0);
    EXPECT_EQ(record->copyData(part.data(), part.size()), 10u);
    EXPECT_EQ(part, Bytes(c.data.begin(), c.data.begin() + 10));
    Bytes whole(key);
    whole.insert(whole.end(), c.data.begin(), c.data.end());
    // The 8-byte key and 40 data bytes make 48 in all, so that case yields 48 instead of 63.
    const std::size_t lead = std::min<std::size_t>(63, whole.size());
    Bytes leading(63, 0);
    EXPECT_EQ(record->copyLeading(leading.data(), 63), lead);
    EXPECT_EQ(Bytes(leading.begin(), leading.begin() + static_cast<std::ptrdiff_t>(lead)),
              Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(lead)));
    for (std::size_t from :
         {std::size_t{0}, std::size_t{3}, key.size(), key.size() + 20, lead, whole.size()}) {
      // The 0xEE must stay in front, since appendFrom adds to the vector. Offset 3 starts inside
      // the key, 8 at the first data byte, and whole.size() adds nothing.
      Bytes appended = {0xEE};
      record->appendFrom(from, appended);
      Bytes expected(whole.begin() + static_cast<std::ptrdiff_t>(from), whole.end());
      expected.insert(expected.begin(), 0xEE);
      EXPECT_EQ(appended, expected) << "from " << from;
    }
    // A copy keeps the form and the bytes.
    RecordPtr copy = record->copy();
    EXPECT_EQ(copy->packed(), c.packed);
    EXPECT_EQ(allDataOf(*copy), c.data);
  }
}

TEST(PackedRecord, AskingForItsDataAsOneSpanIs815) {
  RecordPtr record = RecordNode::makePacked(bytesOf("k"), paddedData(1000, "title"));
  ASSERT_TRUE(record->packed());
  EXPECT_EQ(internalErrorOf([&] { (void)record->data(); }), 815);
  EXPECT_EQ(internalErrorOf([&] { (void)record->mutableData(); }), 815);
  // A copy's capacity bounds what is copied.
  Bytes big(2000, 0xAA);
  EXPECT_EQ(record->copyData(big.data(), big.size()), 1000u);
  EXPECT_EQ(big[1000], 0xAA);
}

}  // namespace
}  // namespace vellico::store
