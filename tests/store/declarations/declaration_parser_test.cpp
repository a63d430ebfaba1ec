/*
 * Checks how a table declaration, with its byte-coded field text, key list and large fields,
 * becomes a ParsedDeclaration. The field text is first tested alone through parseFieldDescriptors,
 * for sizes, groups, overlays and limits, and then as part of parseDeclaration. Both return 0 or
 * an error code: 75, 79 or 47. On failure the field parser empties its output, while the
 * declaration parser leaves its output as it was. Byte texts are put together by
 * DescriptorBuilder, and TestTable wraps them into a declaration.
 */
#include "store/declarations/declaration_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tests/store/entry/descriptor_builder.h"

namespace vellico::store {
namespace {

using testing::DescriptorBuilder;
using testing::TestTable;

// Moves the limits to the end so that most tests can leave them at their defaults.
std::int32_t parseText(const std::vector<std::uint8_t>& text, std::uint32_t recordLength,
                       std::vector<FieldInfo>& fields, DeclarationLimits limits = {}) {
  return parseFieldDescriptors(text, recordLength, limits, fields);
}

TEST(DeclarationParser, FillsFieldsInTextOrder) {
  auto text = DescriptorBuilder()
                  .text(0, "T:NAME", 10)
                  .plain(10, "T:COUNT", FieldType::kSigned32)
                  .entry(14, "T:PRICE")
                  .raw({FieldType::kDecimal, 5, 2})
                  .plain(19, "T:RATE", FieldType::kFloat8, {3})
                  .done();
  std::vector<FieldInfo> fields;
  // The fields fill the record exactly: the last starts at 19 and has 3 elements of 8 bytes, so it
  // ends at 43.
  ASSERT_EQ(parseText(text, 43, fields), 0);
  // The checks below index the vector, so a wrong count has to stop the test here.
  ASSERT_EQ(fields.size(), 4u);
  struct Expected {
    const char* name;
    std::uint8_t type;
    std::uint32_t offset, elements, total;
  };
  const Expected expected[] = {{"T:NAME", 0x12, 0, 1, 10},
                               {"T:COUNT", 0x06, 10, 1, 4},
                               {"T:PRICE", 0x0A, 14, 1, 5},
                               {"T:RATE", 0x09, 19, 3, 24}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(fields[i].name, expected[i].name);
    EXPECT_EQ(fields[i].type, expected[i].type);
    EXPECT_EQ(fields[i].offset, expected[i].offset);
    EXPECT_EQ(fields[i].elementCount, expected[i].elements);
    EXPECT_EQ(fields[i].totalSize, expected[i].total);
    // Field numbers count from 1, whereas positions in the vector count from 0.
    EXPECT_EQ(fields[i].number, i + 1);
    EXPECT_FALSE(fields[i].overlay);
  }
  EXPECT_EQ(fields[0].declaredSize, 10u);
  EXPECT_EQ(fields[2].decimalSize, 5);
  EXPECT_EQ(fields[2].decimalPlaces, 2);
}

TEST(DeclarationParser, TextTypesKeepSizeAndPicture) {
  // After the type byte come the size in four bytes, low byte first, and then the picture up to
  // its NUL: 8 0 0 0 gives 8, followed by "@s7".
  auto text = DescriptorBuilder()
                  .entry(0, "A")
                  .raw({FieldType::kZeroText, 8, 0, 0, 0, '@', 's', '7', 0})
                  .text(8, "B", 6, {}, FieldType::kLengthText)
                  .done();
  std::vector<FieldInfo> fields;
  ASSERT_EQ(parseText(text, 14, fields), 0);
  EXPECT_EQ(fields[0].picture, "@s7");
  EXPECT_EQ(fields[0].declaredSize, 8u);
  EXPECT_EQ(fields[1].type, FieldType::kLengthText);
  EXPECT_EQ(fields[1].totalSize, 6u);
}

TEST(DeclarationParser, GroupsNumberMembersAndAddTheirOffsets) {
  auto text = DescriptorBuilder()
                  .text(0, "G:HEAD", 4)
                  .group(4, "G:PAIR", {2})
                  .text(0, "G:LEFT", 3)
                  .plain(3, "G:RIGHT", FieldType::kUnsigned16)
                  .end()
                  .text(14, "G:TAIL", 2)
                  .done();
  std::vector<FieldInfo> fields;
  // Member offsets in the text are relative to their group. G:RIGHT is written at 3 inside a group
  // at 4 and so comes out at 7. The group's two elements of 5 bytes cover 4 to 14, where G:TAIL
  // begins, and its 2 bytes end the record at 16.
  ASSERT_EQ(parseText(text, 16, fields), 0);
  ASSERT_EQ(fields.size(), 5u);
  EXPECT_EQ(fields[1].type, FieldType::kGroup);
  // The group takes a number of its own and its members carry on from it as 3 and 4, so G:TAIL is
  // field 5.
  EXPECT_EQ(fields[1].number, 2u);
  EXPECT_EQ(fields[1].elementCount, 2u);
  EXPECT_EQ(fields[1].totalSize, 10u);  // (3 + 2) x 2
  EXPECT_EQ(fields[2].offset, 4u);
  EXPECT_EQ(fields[3].offset, 7u);
  EXPECT_EQ(fields[3].number, 4u);
  EXPECT_EQ(fields[4].name, "G:TAIL");
  EXPECT_EQ(fields[4].number, 5u);
  EXPECT_FALSE(fields[4].overlay);
}

TEST(DeclarationParser, MarksOverlays) {
  auto text = DescriptorBuilder()
                  .text(0, "O:WHOLE", 8)
                  .text(0, "O:FIRST", 4)     // over O:WHOLE
                  .plain(4, "O:LAST", 0x0D)  // 4 > 0: not an overlay... is refused
                  .done();
  std::vector<FieldInfo> fields;
  // 0x0D at a start beyond every earlier start does not lie over another.
  EXPECT_EQ(parseText(text, 12, fields), 79);

  text = DescriptorBuilder()
             .text(0, "O:WHOLE", 8)
             .text(0, "O:FIRST", 4)
             .group(4, "O:PARTS")  // 4 <= greatest start? no: 4 > 0
             .end()
             .group(0, "O:VIEW")  // over O:WHOLE
             .plain(0, "O:CODE", FieldType::kValue4a)
             .text(4, "O:REST", 4)
             .end()
             .text(8, "O:AFTER", 2)
             .done();
  ASSERT_EQ(parseText(text, 10, fields), 0);
  ASSERT_EQ(fields.size(), 7u);
  // The rule compares starts, not extents. O:PARTS at 4 lies inside the eight bytes of O:WHOLE,
  // yet it is not marked, because the greatest start before it is 0. O:VIEW goes back to 0 and is
  // marked, as are both its members. O:AFTER at 8 is beyond every earlier start.
  const bool overlay[] = {false, true, false, true, true, true, false};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(fields[i].name);
    EXPECT_EQ(fields[i].overlay, overlay[i]);
  }
  EXPECT_EQ(fields[3].totalSize, 8u);  // a group's size counts its own members
}

TEST(DeclarationParser, ZeroSizedFieldsBeforeDoNotMakeAnOverlay) {
  auto text = DescriptorBuilder().text(0, "Z:EMPTY", 0).text(0, "Z:REAL", 4).done();
  std::vector<FieldInfo> fields;
  ASSERT_EQ(parseText(text, 4, fields), 0);
  // Both fields start at 0, but the first has no bytes that the second could lie over.
  EXPECT_FALSE(fields[1].overlay);
}

// One text that must be refused, with its expected code: 75 where the structure cannot be read, 79
// where a type byte is not accepted, 47 where a size, count or offset breaks a limit.
struct BadText {
  const char* what;
  std::vector<std::uint8_t> text;
  std::uint32_t recordLength;
  std::int32_t error;
};

TEST(DeclarationParser, RejectsBadTexts) {
  // The entries built with bytes() instead of done() are the ones that end too early. The huge
  // dimensions multiply to 2 to the power of 64, which wraps to 0 in 64-bit arithmetic, so an
  // unchecked product would look like a field of no size. Other cases miss by little: three
  // elements of 4 bytes need 12 in a record of 10, and a 5-byte member in a group at 6 ends at 11.
  const std::vector<BadText> cases = {
      {"empty text", {}, 10, 75},
      {"first byte not a group", {0x18, 0, 0, 0, 0, 'A', 0, 0x01, 0}, 10, 75},
      {"entry without 0x18", DescriptorBuilder().raw({0x19}).done(), 10, 75},
      {"cut in the offset", DescriptorBuilder().raw({0x18, 0, 0}).bytes(), 10, 75},
      {"name without end", DescriptorBuilder().raw({0x18, 0, 0, 0, 0, 'A'}).bytes(), 10, 75},
      {"group never closed", DescriptorBuilder().text(0, "A", 2).bytes(), 10, 75},
      {"type byte 0x0C", DescriptorBuilder().plain(0, "A", 0x0C).done(), 10, 79},
      {"type byte 0x11", DescriptorBuilder().plain(0, "A", 0x11).done(), 10, 79},
      {"type byte 0x15", DescriptorBuilder().plain(0, "A", 0x15).done(), 10, 79},
      {"type byte 0x1A", DescriptorBuilder().plain(0, "A", 0x1A).done(), 10, 79},
      {"0x04 alone", DescriptorBuilder().plain(0, "A", 0x04).done(), 10, 79},
      {"0x05 alone", DescriptorBuilder().plain(0, "A", 0x05).done(), 10, 79},
      {"0x0D alone", DescriptorBuilder().plain(0, "A", 0x0D).done(), 10, 79},
      {"0x0E alone", DescriptorBuilder().plain(0, "A", 0x0E).done(), 10, 79},
      {"0x0B alone", DescriptorBuilder().entry(0, "A").raw({0x0B, 4, 0}).done(), 10, 79},
      {"five dimensions", DescriptorBuilder().plain(0, "A", 0x01, {1, 1, 1, 1, 1}).done(), 10, 47},
      {"text of 64001", DescriptorBuilder().text(0, "A", 64001).done(), 64000, 47},
      {"field past the record", DescriptorBuilder().text(0, "A", 11).done(), 10, 47},
      {"elements past the record", DescriptorBuilder().plain(0, "A", 0x06, {3}).done(), 10, 47},
      {"offset past the record", DescriptorBuilder().text(11, "A", 0).done(), 10, 47},
      {"huge dimensions",
       DescriptorBuilder().plain(0, "A", 0x01, {65536, 65536, 65536, 65536}).done(), 10, 47},
      {"group past the record", DescriptorBuilder().group(6, "G").text(0, "B", 5).end().done(), 10,
       47},
  };
  for (const BadText& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with one entry, so that an empty vector afterwards proves the parser cleared it.
    std::vector<FieldInfo> fields(1);
    EXPECT_EQ(parseText(c.text, c.recordLength, fields), c.error);
    EXPECT_TRUE(fields.empty());
  }
}

TEST(DeclarationParser, OverlaysMayUseTheirOwnTypesAndLimits) {
  // The same four types are refused with 79 when nothing lies beneath them; here B starts at 0
  // over A and they pass.
  const std::vector<std::uint8_t> types = {0x04, 0x05, 0x0D, 0x0E};
  for (std::uint8_t type : types) {
    SCOPED_TRACE(static_cast<int>(type));
    auto text = DescriptorBuilder().text(0, "A", 8).plain(0, "B", type).done();
    std::vector<FieldInfo> fields;
    EXPECT_EQ(parseText(text, 8, fields), 0);
  }
  auto decimal = DescriptorBuilder().text(0, "A", 8).entry(0, "B").raw({0x0B, 4, 9}).done();
  std::vector<FieldInfo> fields;
  ASSERT_EQ(parseText(decimal, 8, fields), 0);
  EXPECT_EQ(fields[1].decimalSize, 4);
  EXPECT_EQ(fields[1].decimalPlaces, 0);  // the second byte is skipped

  // Five dimensions are refused with 47 for an ordinary field but accepted for an overlay. 1 x 2 x
  // 2 x 1 x 2 gives 8 one-byte elements, just filling A.
  auto dims = DescriptorBuilder().text(0, "A", 8).plain(0, "B", 0x01, {1, 2, 2, 1, 2}).done();
  // The vector still holds the fields of the previous parse, which the new result must replace.
  ASSERT_EQ(parseText(dims, 8, fields), 0);
  EXPECT_EQ(fields[1].elementCount, 8u);

  // A long text over another is taken where the driver's records are long
  // enough to hold it.
  DeclarationLimits longRecords;
  longRecords.maxRecordLength = 65535;
  // Raising the record limit does not lift the limit on an ordinary text: A itself has 64001 bytes
  // and fails. In the next text A stays at 64000 and the longer B is an overlay, so the parse
  // succeeds.
  auto longText = DescriptorBuilder().text(0, "A", 64001).text(0, "B", 64001).done();
  EXPECT_EQ(parseText(longText, 64001, fields, longRecords), 47);
  auto overText = DescriptorBuilder().text(0, "A", 64000).text(0, "B", 64001).done();
  EXPECT_EQ(parseText(overText, 64001, fields, longRecords), 0);
  EXPECT_TRUE(fields[1].overlay);
}

TEST(DeclarationParser, FourDimensionsAreTheLimit) {
  auto text = DescriptorBuilder().plain(0, "A", 0x01, {2, 3, 1, 1}).done();
  std::vector<FieldInfo> fields;
  ASSERT_EQ(parseText(text, 6, fields), 0);
  EXPECT_EQ(fields[0].elementCount, 6u);
  EXPECT_EQ(fields[0].totalSize, 6u);
}

TEST(DeclarationParser, ParsesTheWholeDeclaration) {
  auto text = DescriptorBuilder().text(0, "T:A", 4).text(4, "T:B", 6).done();
  // A key component is a field number counted from 1, and a minus sign makes it descending. {1,
  // -2} therefore means field index 0 ascending, then index 1 descending.
  TestTable t(text, 10, {{1, -2}, {}, {2}},
              {KeyAttribute::kDuplicates | KeyAttribute::kNoCase | 0x100, KeyAttribute::kTemporary,
               KeyAttribute::kTemporary | KeyAttribute::kOptional});
  t.table.attributes = 0xFF;
  ParsedDeclaration parsed;
  ASSERT_EQ(parseDeclaration(t.table, parsed), 0);
  EXPECT_EQ(parsed.fileName, "TESTTAB");
  // Just the bits 0x02, 0x04, 0x08 and 0x20 of the 0xFF set above come through.
  EXPECT_EQ(parsed.attributes, 0x2E);
  EXPECT_EQ(parsed.recordBuffer, t.record.data());
  EXPECT_EQ(parsed.recordLength, 10u);
  // The result keeps addresses of the table, its record and its key blocks, so the declaration
  // must outlive it.
  EXPECT_EQ(parsed.declaration, &t.table);
  ASSERT_EQ(parsed.fields.size(), 2u);
  ASSERT_EQ(parsed.keys.size(), 3u);
  const KeyInfo& first = parsed.keys[0];
  EXPECT_EQ(first.label, "TST:KEY1");
  EXPECT_EQ(first.externalName, "");
  EXPECT_EQ(first.flags, 0x05);
  EXPECT_EQ(first.number, 0u);
  EXPECT_EQ(first.declaration, &t.keyBlocks[0]);
  ASSERT_EQ(first.components.size(), 2u);
  EXPECT_EQ(first.components[0].fieldIndex, 0u);
  EXPECT_FALSE(first.components[0].descending);
  EXPECT_EQ(first.components[1].fieldIndex, 1u);
  EXPECT_TRUE(first.components[1].descending);
  // This key and the next both have kTemporary, but the flags differ: the one without components
  // becomes a temporary index, while the one with a component and kOptional is deferred and
  // optional.
  EXPECT_EQ(parsed.keys[1].flags, KeyFlag::kDeferred | KeyFlag::kTemporaryIndex);
  EXPECT_EQ(parsed.keys[2].flags, KeyFlag::kDeferred | KeyFlag::kOptional);
  EXPECT_EQ(parsed.keys[2].number, 2u);
  // Nothing in the declaration is changed by parsing.
  EXPECT_EQ(+t.keyBlocks[0].link, nullptr);
  // The unary plus yields a copy of the pointer, so the macro's reference binds to that copy and
  // not to the member itself.
  EXPECT_EQ(+t.table.stateLink, nullptr);
}

TEST(DeclarationParser, ReadsNulTerminatedAndAbsentTexts) {
  auto text = DescriptorBuilder().text(0, "T:A", 4).done();
  TestTable t(text, 4, {{1}});
  char variable[] = "HELP.TXT";
  // A length of -1 means that the text runs to its NUL.
  t.table.name = {variable, -1};
  t.table.owner = {nullptr, 0};
  t.keyBlocks[0].externalName = {nullptr, 0};
  ParsedDeclaration parsed;
  ASSERT_EQ(parseDeclaration(t.table, parsed), 0);
  EXPECT_EQ(parsed.fileName, "HELP.TXT");
  EXPECT_EQ(parsed.owner, "");
  // An external name with a null pointer stays absent, which differs from the empty name in the
  // previous test. The owner makes no such distinction and becomes "".
  EXPECT_FALSE(parsed.keys[0].externalName.has_value());

  const char withNul[] = "AB\0CD";
  t.table.name = {withNul, 5};
  t.table.owner = {"pw\0x", 4};
  ASSERT_EQ(parseDeclaration(t.table, parsed), 0);
  EXPECT_EQ(parsed.fileName, "AB");  // copies end at the first NUL
  EXPECT_EQ(parsed.owner, "pw");

  // -1 is the one negative length with a meaning here; -5 is refused.
  t.table.options = {"X", -5};
  EXPECT_EQ(parseDeclaration(t.table, parsed), 47);
}

TEST(DeclarationParser, RejectsBrokenDeclarations) {
  // The four bytes of T:A and three one-byte elements of T:B make the record of 7 used below.
  auto text = DescriptorBuilder().text(0, "T:A", 4).plain(4, "T:B", 0x01, {3}).done();
  struct Case {
    const char* what;
    std::vector<std::vector<std::int32_t>> keys;
    std::uint32_t recordLength;
    std::int32_t error;
  };
  // A component on a field with elements gives 75, the other cases 47. INT32_MIN has no positive
  // counterpart in 32 bits, so turning it into a field number by plain negation would overflow; it
  // must be refused before it is used as an index.
  const std::vector<Case> cases = {
      {"record of 64001", {}, 64001, 47},
      {"241 keys", std::vector<std::vector<std::int32_t>>(241, {1}), 7, 47},
      {"component on a field with elements", {{1}, {-2}}, 7, 75},
      {"component 0", {{0}}, 7, 47},
      {"component past the fields", {{3}}, 7, 47},
      {"lowest component number", {{INT32_MIN}}, 7, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestTable t(text, c.recordLength, c.keys);
    ParsedDeclaration parsed;
    // A marker that has to survive: a failed parse may not leave a half-filled result behind.
    parsed.fileName = "UNTOUCHED";
    EXPECT_EQ(parseDeclaration(t.table, parsed), c.error);
    EXPECT_EQ(parsed.fileName, "UNTOUCHED");
    EXPECT_TRUE(parsed.fields.empty());
  }
  // 240 keys is the largest count accepted, one below the refused case above.
  TestTable many(text, 7, std::vector<std::vector<std::int32_t>>(240, {1}));
  ParsedDeclaration parsed;
  EXPECT_EQ(parseDeclaration(many.table, parsed), 0);
  EXPECT_EQ(parsed.keys.size(), 240u);

  TestTable badFirst({0x17, 0}, 7);
  EXPECT_EQ(parseDeclaration(badFirst.table, parsed), 75);
  TestTable noText(text, 7);
  // A missing field text gives the same code as one that cannot be read.
  noText.table.fieldDescriptors = nullptr;
  EXPECT_EQ(parseDeclaration(noText.table, parsed), 75);
  TestTable missingKey(text, 7, {{1}});
  // A null entry inside a key list is an error, unlike a list that is absent as a whole.
  missingKey.keyPointers[0] = nullptr;
  EXPECT_EQ(parseDeclaration(missingKey.table, parsed), 47);
  // An absent key list counts as no keys.
  TestTable absentKeys(text, 7);
  // The count claims three keys, but without a list it must not lead to a read.
  absentKeys.table.keyCount = 3;
  EXPECT_EQ(parseDeclaration(absentKeys.table, parsed), 0);
  EXPECT_TRUE(parsed.keys.empty());
}

TEST(DeclarationParser, AllocatesBlankLargeFieldBuffers) {
  auto text = DescriptorBuilder().text(0, "T:A", 4).done();
  TestTable t(text, 4);
  LargeFieldDeclaration memo{{"T:MEMO", 6}, {"T:LABEL", 7}, nullptr, nullptr, 0x02, 100};
  LargeFieldDeclaration* list[] = {&memo};
  t.table.largeFields = list;
  t.table.largeFieldCount = 1;
  ParsedDeclaration parsed;
  ASSERT_EQ(parseDeclaration(t.table, parsed), 0);
  ASSERT_EQ(parsed.largeFields.size(), 1u);
  const LargeFieldInfo& info = parsed.largeFields[0];
  EXPECT_EQ(info.name, "T:MEMO");
  EXPECT_EQ(info.type, 0x02);
  EXPECT_EQ(info.size, 100u);
  EXPECT_EQ(info.declaration, &memo);
  EXPECT_EQ(std::string(info.buffer.get(), 100), std::string(100, ' '));
  // The blank buffer belongs to the parsed result; the declaration's own pointer stays null.
  EXPECT_EQ(+memo.buffer, nullptr);

  // A large field may have up to 64000 bytes, so this is the first size refused.
  memo.size = 64001;
  EXPECT_EQ(parseDeclaration(t.table, parsed), 47);
  memo.size = 64000;
  EXPECT_EQ(parseDeclaration(t.table, parsed), 0);
  // The count is still 1, so the null list alone decides that there are no large fields.
  t.table.largeFields = nullptr;
  EXPECT_EQ(parseDeclaration(t.table, parsed), 0);
  EXPECT_TRUE(parsed.largeFields.empty());
}

// Random bytes, and valid texts with random damage, give an error code,
// never a crash or a read outside the text.
TEST(DeclarationParser, SurvivesRandomTexts) {
  // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(20261218);
  const std::set<std::int32_t> allowed = {0, 47, 75, 79};
  // The group's two 4-byte elements end at 12, and R:V then lies over all twelve bytes, so damage
  // can hit group, element and overlay handling alike.
  const std::vector<std::uint8_t> valid = DescriptorBuilder()
                                              .text(0, "R:A", 4)
                                              .group(4, "R:G", {2})
                                              .plain(0, "R:N", 0x06)
                                              .end()
                                              .text(0, "R:V", 12)
                                              .done();
  std::set<std::int32_t> seen;
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::uint8_t> text;
    if (round % 2 == 0) {
      text.resize(random() % 48);
      // About a quarter of the bytes are drawn from below 0x1B, where the type and entry bytes
      // lie, so that more texts get past the first checks.
      for (auto& b : text)
        b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 0x1B : random());
      // Half of the random texts get a valid opening byte; without it nearly all would end with 75
      // at once.
      if (!text.empty() && round % 4 == 0) text[0] = 0x16;
    } else {
      text = valid;
      const int changes = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < changes; ++i)
        text[random() % text.size()] = static_cast<std::uint8_t>(random());
      // Cuts off up to three bytes, so that some texts stop before their closing bytes.
      text.resize(text.size() - random() % 4);
    }
    std::vector<FieldInfo> fields;
    // The record is far longer than the 12 bytes the valid text needs, which leaves room for
    // slightly damaged offsets and sizes to parse with 0.
    const std::int32_t error = parseText(text, 1000, fields);
    ASSERT_TRUE(allowed.count(error)) << error;
    seen.insert(error);
  }
  EXPECT_EQ(seen, allowed);  // the damage reaches every error
}

}  // namespace
}  // namespace vellico::store
