// Key images: byte order of the images must be the order of the values.
#include "store/key/key_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/locale_tables.h"

namespace vellico::store {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A one-field table: the field sits at offset 2 of an 24-byte record, so
// the image must come from the field's offset and never from the record start.
struct OneField {
  ParsedDeclaration table;
  KeyInfo key;
  // The raw record that `keyImage` reads. Tests may also write into it directly, as the checks of
  // left-out records do.
  std::vector<char> record;

  OneField(std::uint8_t type, std::uint32_t size, std::uint8_t keyFlags = 0,
           bool descending = false, std::uint8_t tableAttributes = 0) {
    FieldInfo field;
    field.type = type;
    field.offset = 2;
    field.totalSize = size;
    field.number = 1;
    table.fields.push_back(field);
    table.attributes = tableAttributes;
    table.recordLength = 24;
    // A component names its field by position in `table.fields`, counted from 0, although the
    // field's own number is 1.
    key.components.push_back({0, descending});
    key.flags = keyFlags;
    // The filler 0x55 is neither blank nor zero, so an image taken from the wrong offset shows up
    // as a wrong byte.
    record.assign(24, '\x55');
  }

  // Puts the raw bytes of a value into the field and returns the key image. `length` may be at
  // most 22, because the copy starts at offset 2 of 24 bytes. A value shorter than the field
  // leaves filler in the image.
  Bytes image(const void* value, std::size_t length) {
    std::fill(record.begin(), record.end(), '\x55');
    std::memcpy(record.data() + 2, value, length);
    // `keyImage` writes into a buffer that is already there, so it has to get its full length
    // first.
    Bytes out(keyImageLength(table, key));
    keyImage(table, key, record.data(), out);
    return out;
  }
  // Pads with blanks to the field's length, as fixed text is stored; a longer value would be cut.
  Bytes text(const std::string& value) {
    std::string padded = value;
    padded.resize(table.fields[0].totalSize, ' ');
    return image(padded.data(), padded.size());
  }
};

// Copies each value as it lies in memory, so `sizeof(T)` must equal the field size given to `f`.
template <typename T>
std::vector<Bytes> imagesOf(OneField& f, const std::vector<T>& values) {
  std::vector<Bytes> images;
  for (const T& v : values) images.push_back(f.image(&v, sizeof v));
  return images;
}

// Every image strictly below the next one.
void expectAscending(const std::vector<Bytes>& images, const std::string& what) {
  // Vectors compare byte by byte as unsigned values, which is the order under test. Equal
  // neighbours fail too, so two values may not share an image.
  for (std::size_t i = 1; i < images.size(); ++i) {
    EXPECT_LT(images[i - 1], images[i]) << what << ": value " << i - 1 << " vs " << i;
  }
}
// Takes a copy in order to reverse it. The positions in a failure message therefore count from the
// end of the caller's list.
void expectDescending(std::vector<Bytes> images, const std::string& what) {
  std::reverse(images.begin(), images.end());
  expectAscending(images, what);
}

TEST(KeyImageTest, NumbersOrderByValueAscendingAndDescending) {
  // Each list must be in strictly rising order, since the same list serves both directions: the
  // descending images are expected to fall where the ascending ones rise.
  auto check = [](const char* what, std::uint8_t type, std::uint32_t size, auto values) {
    OneField up(type, size);
    expectAscending(imagesOf(up, values), std::string(what) + " ascending");
    OneField down(type, size, 0, true);
    expectDescending(imagesOf(down, values), std::string(what) + " descending");
  };
  // 255 and 256 straddle a byte boundary: stored low byte first they are FF 00 and 00 01, so
  // comparing the stored bytes would put 256 first.
  check("signed 16", FieldType::kSigned16, 2,
        std::vector<std::int16_t>{-32768, -256, -1, 0, 1, 255, 256, 32767});
  check("signed 32", FieldType::kSigned32, 4,
        std::vector<std::int32_t>{INT32_MIN, -65536, -1, 0, 1, 65536, INT32_MAX});
  check("unsigned 16", FieldType::kUnsigned16, 2,
        std::vector<std::uint16_t>{0, 1, 255, 256, 65535});
  // The last two values have the top bit set; treated as signed they would sort below 0.
  check("unsigned 32", FieldType::kUnsigned32, 4,
        std::vector<std::uint32_t>{0, 1, 256, 65536, 2147483648u, 4294967295u});
  // -0.0 and 0.0 are equal as numbers, yet the strict comparison demands two different images,
  // with -0.0 the lower.
  check("float 4", FieldType::kFloat4, 4,
        std::vector<float>{-1e30f, -2.5f, -1.0f, -0.0f, 0.0f, 1e-30f, 3.0f, 1e30f});
  check("float 8", FieldType::kFloat8, 8,
        std::vector<double>{-1e300, -2.5, -1.0, -1e-300, -0.0, 0.0, 1e-300, 3.0, 1e300});
}

TEST(KeyImageTest, PackedDecimalsOrderByValue) {
  // Three bytes: the sign in the first byte's high half (0 positive, 0xF
  // negative), then five digits, most significant first.
  const std::vector<Bytes> values = {
      {0xF9, 0x99, 0x99},  // -99999
      {0xF0, 0x12, 0x34},  // -1234
      {0xF0, 0x00, 0x01},  // -1
      {0x00, 0x00, 0x00},  // 0
      {0x00, 0x00, 0x01},  // 1
      {0x00, 0x12, 0x34},  // 1234
      {0x09, 0x99, 0x99},  // 99999
  };
  OneField up(FieldType::kDecimal, 3);
  OneField down(FieldType::kDecimal, 3, 0, true);
  // Both lists keep the order of `values`, so index 1 is -1234 in the exact check at the end.
  std::vector<Bytes> ascending, descending;
  for (const Bytes& v : values) {
    ascending.push_back(up.image(v.data(), v.size()));
    descending.push_back(down.image(v.data(), v.size()));
  }
  expectAscending(ascending, "decimal ascending");
  // For negative values the greater magnitude must get the higher image here: -99999 becomes 89 99
  // 99, which lies above 80 12 34 for -1234.
  expectDescending(descending, "decimal descending");
  // A negative value in a descending component is not inverted at all: only
  // the sign half is cleared and the top bit flipped.
  EXPECT_EQ(descending[1], (Bytes{0x80, 0x12, 0x34}));
}

TEST(KeyImageTest, ExactPiecesOfEachKind) {
  struct Case {
    const char* what;
    std::uint8_t type;
    std::uint32_t size;
    Bytes field;
    Bytes image;
  };
  // Signed -1 only has its top bit flipped, FF to 7F. Stored 34 12 is 0x1234 and comes out high
  // byte first. Text is cut at its NUL or its length and filled with zeros, so leftovers such as
  // "zzz" cannot affect the order. The length byte itself is dropped, and a length of 9 in a
  // 4-byte field counts as the 3 bytes that are there.
  const std::vector<Case> cases = {
      {"signed -1", FieldType::kSigned32, 4, Bytes(4, 0xFF), {0x7F, 0xFF, 0xFF, 0xFF}},
      {"unsigned 16", FieldType::kUnsigned16, 2, {0x34, 0x12}, {0x12, 0x34}},
      {"-0.0",
       FieldType::kFloat8,
       8,
       {0, 0, 0, 0, 0, 0, 0, 0x80},
       {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"+0.0", FieldType::kFloat8, 8, Bytes(8, 0x00), {0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"zero text", FieldType::kZeroText, 6, {'a', 'b', 0, 'z', 'z', 'z'}, {'a', 'b', 0, 0, 0, 0}},
      {"length text", FieldType::kLengthText, 5, {2, 'x', 'y', 'z', 'z'}, {'x', 'y', 0, 0, 0}},
      {"length text, length too big",
       FieldType::kLengthText,
       4,
       {9, 'x', 'y', 'z'},
       {'x', 'y', 'z', 0}},
      {"unsigned 8 as is", FieldType::kUnsigned8, 1, {0xC3}, {0xC3}},
      {"group as is", FieldType::kGroup, 3, {'A', 'b', 'C'}, {'A', 'b', 'C'}},
  };
  for (const Case& c : cases) {
    OneField f(c.type, c.size);
    EXPECT_EQ(f.image(c.field.data(), c.field.size()), c.image) << c.what;
  }
}

TEST(KeyImageTest, CaseFoldingGivesLowerCaseAndKeepsTheFieldLength) {
  OneField noCase(FieldType::kFixedText, 20, KeyFlag::kNoCase);
  OneField withCase(FieldType::kFixedText, 20);
  Bytes expected(20, ' ');
  expected[0] = 'a';
  expected[1] = 'b';
  expected[2] = 'c';
  EXPECT_EQ(noCase.text("Abc"), expected);
  EXPECT_EQ(withCase.text("Abc").size(), 20u);
  EXPECT_EQ(withCase.text("Abc")[0], 'A');

  EXPECT_EQ(noCase.text("Work"), noCase.text("WORK"));
  EXPECT_NE(withCase.text("Work"), withCase.text("WORK"));

  // "[" (0x5B) lies between the upper and lower case letters: folded, it
  // sorts before names of either case.
  EXPECT_LT(noCase.text("[x]"), noCase.text("abc"));
  // Folded, "ABC" starts with 0x61, above 0x5B. Unfolded it starts with 0x41, which is why the
  // next line expects the opposite order.
  EXPECT_LT(noCase.text("[x]"), noCase.text("ABC"));
  EXPECT_LT(withCase.text("ABC"), withCase.text("[x]"));

  // Folding does not touch digits or punctuation; trailing blanks keep
  // shorter names first.
  EXPECT_EQ(noCase.text("A1-B")[1], '1');
  // The third byte decides: the padding blank 0x20 against 'c' 0x63.
  EXPECT_LT(noCase.text("ab"), noCase.text("abc"));

  // The other text forms fold as well.
  OneField zero(FieldType::kZeroText, 6, KeyFlag::kNoCase);
  // The bytes after the NUL must come out as zeros, not as folded letters.
  const char mixed[6] = {'M', 'i', 'X', 0, 'Q', 'Q'};
  EXPECT_EQ(zero.image(mixed, 6), (Bytes{'m', 'i', 'x', 0, 0, 0}));
}

TEST(KeyImageTest, DescendingTextOrdersBBeforeA) {
  OneField down(FieldType::kFixedText, 4, KeyFlag::kNoCase, true);
  EXPECT_LT(down.text("b"), down.text("a"));
  EXPECT_LT(down.text("B"), down.text("a"));
  // The longer text comes first here: at the third byte 'c' is above the padding blank, and
  // descending order turns that round.
  EXPECT_LT(down.text("abc"), down.text("ab"));
}

TEST(KeyImageTest, CollationTablesWeighTextBytes) {
  runtime::LocaleTables tables = runtime::defaultLocaleTables();
  // With the two weights exchanged, "b" has to sort before "a", which plain byte order could not
  // produce.
  std::swap(tables.collation['a'], tables.collation['b']);
  tables.oemCollation[0x82] = 0x01;  // OEM e-acute
  runtime::installLocaleTables(&tables);

  OneField plain(FieldType::kFixedText, 2);
  EXPECT_LT(plain.text("b"), plain.text("a"));  // swapped weights
  const std::int32_t number = 'a';
  OneField numeric(FieldType::kSigned32, 4);
  // The last byte of the image is the low byte of the number. Had it been weighed, the exchanged
  // table would have changed it.
  EXPECT_EQ(numeric.image(&number, 4)[3], 'a');  // numbers are not weighed

  // A table that stores OEM text weighs the OEM form of its texts.
  OneField oem(FieldType::kFixedText, 2, 0, false, TableAttribute::kConvertOem);
  // 0xE9 is e-acute in the ANSI form. The OEM table turns it into 0x82 and weighs that as 0x01,
  // while `plain` looks up 0xE9 itself.
  const char eAcute[2] = {static_cast<char>(0xE9), ' '};
  EXPECT_EQ(oem.image(eAcute, 2)[0], 0x01);
  EXPECT_EQ(plain.image(eAcute, 2)[0], 0xE9);

  // Passing null brings the default order back. The tables apply beyond this test, so they must
  // not stay installed; `plain` follows the change at its next image.
  runtime::installLocaleTables(nullptr);
  EXPECT_LT(plain.text("a"), plain.text("b"));
}

TEST(KeyImageTest, ComponentsConcatenateInSignificanceOrder) {
  ParsedDeclaration table;
  FieldInfo name;
  name.type = FieldType::kFixedText;
  name.offset = 0;
  name.totalSize = 3;
  FieldInfo code;
  code.type = FieldType::kSigned16;
  code.offset = 3;
  code.totalSize = 2;
  table.fields = {name, code};
  table.recordLength = 5;
  KeyInfo key;
  key.components = {{1, true}, {0, false}};            // code descending, then name
  const char record[5] = {'a', 'b', 'c', 0x01, 0x00};  // code = 1
  Bytes image(keyImageLength(table, key));
  // Two bytes of code and three of name, with no separator between the pieces.
  ASSERT_EQ(image.size(), 5u);
  keyImage(table, key, record, image);
  // Code 1 is 00 01 high byte first, 80 01 with the sign bit flipped, and 7F FE once inverted for
  // descending order. The name follows unchanged, as its component is ascending.
  EXPECT_EQ(image, (Bytes{0x7F, 0xFE, 'a', 'b', 'c'}));
}

TEST(KeyImageTest, OptionalKeysLeaveOutRecordsWithOnlyEmptyComponents) {
  struct Case {
    const char* what;
    std::uint8_t type;
    std::uint32_t size;
    Bytes field;
    bool leftOut;
  };
  // What counts as empty depends on the type: blanks for fixed text and groups, a first byte of 0
  // for NUL text, a length of 0 for length text, and all bytes zero for numbers. Two blanks in a
  // number are 0x2020, or 8224, and so not empty.
  const std::vector<Case> cases = {
      {"blank text", FieldType::kFixedText, 3, {' ', ' ', ' '}, true},
      {"text with a letter", FieldType::kFixedText, 3, {' ', ' ', 'x'}, false},
      {"blank group", FieldType::kGroup, 2, {' ', ' '}, true},
      {"zero-filled group", FieldType::kGroup, 2, {0, 0}, false},
      {"NUL text starting with 0", FieldType::kZeroText, 3, {0, 'x', 'y'}, true},
      {"NUL text starting with a blank", FieldType::kZeroText, 3, {' ', 0, 0}, false},
      {"length text of length 0", FieldType::kLengthText, 3, {0, 'x', 'y'}, true},
      {"zero number", FieldType::kSigned32, 4, {0, 0, 0, 0}, true},
      {"nonzero number", FieldType::kSigned32, 4, {0, 0, 1, 0}, false},
      {"blank number is not empty", FieldType::kUnsigned16, 2, {' ', ' '}, false},
  };
  for (const Case& c : cases) {
    OneField optional(c.type, c.size, KeyFlag::kOptional);
    std::memcpy(optional.record.data() + 2, c.field.data(), c.field.size());
    EXPECT_EQ(leftOutOfKey(optional.table, optional.key, optional.record.data()), c.leftOut)
        << c.what;
    // The same bytes under a key without the optional flag: even an empty value stays in the key.
    OneField required(c.type, c.size);
    std::memcpy(required.record.data() + 2, c.field.data(), c.field.size());
    EXPECT_FALSE(leftOutOfKey(required.table, required.key, required.record.data())) << c.what;
  }

  // With two components one non-empty one keeps the record in the key.
  OneField two(FieldType::kFixedText, 2, KeyFlag::kOptional);
  FieldInfo number;
  number.type = FieldType::kSigned16;
  // Offset 10 keeps the number clear of the text at offsets 2 and 3, so each can be emptied on its
  // own.
  number.offset = 10;
  number.totalSize = 2;
  two.table.fields.push_back(number);
  two.key.components.push_back({1, false});
  std::memcpy(two.record.data() + 2, "  ", 2);
  std::memset(two.record.data() + 10, 0, 2);
  EXPECT_TRUE(leftOutOfKey(two.table, two.key, two.record.data()));
  two.record[10] = 7;
  EXPECT_FALSE(leftOutOfKey(two.table, two.key, two.record.data()));
}

}  // namespace
}  // namespace vellico::store
