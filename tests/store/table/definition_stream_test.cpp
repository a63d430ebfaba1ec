/*
 * Pins the coding of a table definition as a byte stream and the verdict of comparing two
 * definitions. The cases start from one sample or a small hand-built definition, encode it, decode
 * it from whole bytes or from a chunk reader, and compare the result. Argument order matters in
 * the comparison: the stored definition comes first, the declared one second. Decoding and
 * comparing work as a pair, since a stream with a lost chunk still decodes and the loss shows only
 * in what was decoded.
 */
#include "store/table/definition_stream.h"

#include <gtest/gtest.h>

#include <functional>

namespace vellico::store {
namespace {

// The fields fill the record without gaps: 20 bytes of name, 4 elements of 4 bytes from offset 20,
// then 4 bytes from offset 36, which gives the record length of 40. Keep these sums when changing
// a field; the difference cases below each alter one value of this sample.
StoredDefinition sample() {
  StoredDefinition d;
  d.recordLength = 40;
  StoredField name;
  name.type = FieldType::kFixedText;
  name.offset = 0;
  name.name = "CUS:NAME";
  name.elementCount = 1;
  name.totalSize = 20;
  name.index = 0;
  name.declaredSize = 20;
  name.picture = "@s20";
  StoredField amount;
  amount.type = FieldType::kDecimal;
  amount.offset = 20;
  amount.name = "CUS:AMOUNT";
  amount.elementCount = 4;
  amount.totalSize = 16;
  amount.overlay = 1;
  amount.index = 1;
  amount.decimalPlaces = 2;
  amount.decimalSize = 4;
  StoredField count;
  count.type = FieldType::kSigned32;
  count.offset = 36;
  count.name = "CUS:COUNT";
  count.elementCount = 1;
  count.totalSize = 4;
  count.index = 2;
  d.fields = {name, amount, count};
  d.largeFields = {StoredLargeField{std::string("CUS:MEMO"), std::nullopt, 1000, 0x01}};
  // Components name their field by its position in the field list: field 0 ascending, then field 2
  // descending.
  d.keys = {
      StoredKey{std::string(), std::string("CUS:KEYNAME"), KeyFlag::kNoCase, {{0, 0}, {2, 1}}}};
  return d;
}

TEST(DefinitionStream, RoundTripsEveryItemKind) {
  StoredDefinition in = sample();
  // A fresh definition encodes version 1, as the byte test below shows, so a 2 in the result can
  // only have come from the stream.
  in.version = 2;
  in.largeFields[0].type = 0x05;
  const std::vector<std::uint8_t> bytes = encodeDefinition(in);
  StoredDefinition out;
  ASSERT_TRUE(decodeDefinition(bytes, out));
  // Stricter than the comparison after it, which passes over some flag differences.
  EXPECT_EQ(encodeDefinition(out), bytes);
  EXPECT_EQ(compareDefinitions(out, in), DefinitionMatch::kSame);
  EXPECT_EQ(out.fields[1].decimalPlaces, 2);
  EXPECT_EQ(out.fields[0].picture, "@s20");
  EXPECT_FALSE(out.largeFields[0].label.has_value());  // absent stays absent
  EXPECT_EQ(out.keys[0].externalName, std::string());  // empty stays empty
  EXPECT_EQ(out.keys[0].components[1].descending, 1);
}

TEST(DefinitionStream, TextsAreCodedAsTheFormatSays) {
  StoredDefinition d;
  // Two unlike bytes show the order: the low byte goes first, so 0x0102 is written as 02 01.
  d.recordLength = 0x0102;
  d.keys = {StoredKey{std::nullopt, std::string(), 0x21, {}},
            StoredKey{std::string("AB"), std::nullopt, 0, {}}};
  // A text ends with a zero byte. When that zero comes first, one more byte follows to tell absent
  // (1) from empty (0); "AB" therefore takes three bytes and has no such marker.
  const std::vector<std::uint8_t> expected = {
      0x01, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,  // version .. key count
      0x00, 0x01, 0x00, 0x00, 0x21, 0x00, 0x00,                    // absent, empty, flags, 0 parts
      'A',  'B',  0x00, 0x00, 0x01, 0x00, 0x00, 0x00};             // "AB", absent, flags, 0 parts
  EXPECT_EQ(encodeDefinition(d), expected);
}

TEST(DefinitionStream, ALongStreamSpansChunksAndAMissingChunkReadsAsZeros) {
  StoredDefinition d = sample();
  // Raises the field count to 63 so that the stream outgrows two chunks.
  for (int i = 0; i < 60; ++i) d.fields.push_back(d.fields[2]);
  const std::vector<std::uint8_t> bytes = encodeDefinition(d);
  // Guarantees that chunk 1 is a full one with more data after it, so leaving it out makes a hole
  // and not a short end.
  ASSERT_GT(bytes.size(), 2 * kDefinitionChunkSize);

  auto chunksWithout = [&](int missing) {
    // The inner function outlives the outer call, so it must hold its own copy of the missing
    // number.
    return [&bytes, missing](std::uint16_t n, std::vector<std::uint8_t>& out) {
      const std::size_t from = std::size_t{n} * kDefinitionChunkSize;
      // False means both a lost chunk and the end of the stream. With -1 nothing is lost, as no
      // unsigned chunk number equals it.
      if (n == missing || from >= bytes.size()) return false;
      out.assign(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(
                                     std::min(bytes.size(), from + kDefinitionChunkSize)));
      return true;
    };
  };
  StoredDefinition whole;
  ASSERT_TRUE(decodeDefinition(chunksWithout(-1), whole));
  EXPECT_EQ(compareDefinitions(whole, d), DefinitionMatch::kSame);

  StoredDefinition broken;
  // Decoding succeeds despite the hole; only the comparison reveals it.
  ASSERT_TRUE(decodeDefinition(chunksWithout(1), broken));
  EXPECT_EQ(compareDefinitions(broken, d), DefinitionMatch::kHardDifference);

  StoredDefinition nothing;
  // The version and the item counts lie at the start of chunk 0, so they read as zero and no field
  // is decoded.
  ASSERT_TRUE(decodeDefinition(chunksWithout(0), nothing));
  EXPECT_EQ(nothing.version, 0);
  EXPECT_TRUE(nothing.fields.empty());
}

TEST(DefinitionStream, HardAndSoftDifferences) {
  struct Case {
    const char* what;
    std::function<void(StoredDefinition&)> change;
    int expected;
  };
  // In these cases a change to the version, record layout, number of items or key structure is
  // hard, while one to names, pictures, declared sizes or decimal places is soft.
  const Case cases[] = {
      {"version", [](StoredDefinition& d) { d.version = 2; }, DefinitionMatch::kHardDifference},
      {"record length", [](StoredDefinition& d) { d.recordLength = 41; },
       DefinitionMatch::kHardDifference},
      {"a field more", [](StoredDefinition& d) { d.fields.push_back(d.fields[2]); },
       DefinitionMatch::kHardDifference},
      {"field type", [](StoredDefinition& d) { d.fields[2].type = FieldType::kUnsigned32; },
       DefinitionMatch::kHardDifference},
      {"field offset", [](StoredDefinition& d) { d.fields[2].offset = 35; },
       DefinitionMatch::kHardDifference},
      {"elements", [](StoredDefinition& d) { d.fields[1].elementCount = 2; },
       DefinitionMatch::kHardDifference},
      {"total size", [](StoredDefinition& d) { d.fields[0].totalSize = 19; },
       DefinitionMatch::kHardDifference},
      {"overlay", [](StoredDefinition& d) { d.fields[1].overlay = 0; },
       DefinitionMatch::kHardDifference},
      {"large fields", [](StoredDefinition& d) { d.largeFields.clear(); },
       DefinitionMatch::kHardDifference},
      {"duplicates flag", [](StoredDefinition& d) { d.keys[0].flags |= KeyFlag::kDuplicates; },
       DefinitionMatch::kHardDifference},
      {"component field", [](StoredDefinition& d) { d.keys[0].components[1].fieldIndex = 1; },
       DefinitionMatch::kHardDifference},
      {"descending", [](StoredDefinition& d) { d.keys[0].components[0].descending = 1; },
       DefinitionMatch::kHardDifference},
      {"a key fewer", [](StoredDefinition& d) { d.keys.clear(); },
       DefinitionMatch::kHardDifference},
      {"field renamed", [](StoredDefinition& d) { d.fields[0].name = "CUS:TITLE"; },
       DefinitionMatch::kSoftDifference},
      {"picture", [](StoredDefinition& d) { d.fields[0].picture = "@s10"; },
       DefinitionMatch::kSoftDifference},
      {"declared size", [](StoredDefinition& d) { d.fields[0].declaredSize = 10; },
       DefinitionMatch::kSoftDifference},
      {"decimal places", [](StoredDefinition& d) { d.fields[1].decimalPlaces = 3; },
       DefinitionMatch::kSoftDifference},
      {"key label", [](StoredDefinition& d) { d.keys[0].label = "CUS:BYNAME"; },
       DefinitionMatch::kSoftDifference},
      {"absent is not empty", [](StoredDefinition& d) { d.keys[0].externalName.reset(); },
       DefinitionMatch::kSoftDifference},
      {"large field size", [](StoredDefinition& d) { d.largeFields[0].size = 2000; },
       DefinitionMatch::kSoftDifference},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh sample each time keeps one case's change out of the next.
    StoredDefinition stored = sample();
    c.change(stored);
    EXPECT_EQ(compareDefinitions(stored, sample()), c.expected);
  }
}

TEST(DefinitionStream, Flag10OfADeclaredKeyIsLeftOutOfTheComparison) {
  StoredDefinition declared = sample();
  // Set on the declared side alone, the flag makes no difference; set on the stored side alone, as
  // in the swapped call below, it is a hard one.
  declared.keys[0].flags |= KeyFlag::kFlag10;
  StoredDefinition stored = sample();
  EXPECT_EQ(compareDefinitions(stored, declared), DefinitionMatch::kSame);
  // Only the declared key's flag decides.
  EXPECT_EQ(compareDefinitions(declared, sample()), DefinitionMatch::kHardDifference);
}

}  // namespace
}  // namespace vellico::store
