/*
 * Pins down the byte layout of page images and how decoding reacts to bad ones. PageFixture builds
 * a page by hand, keeping its size bound in step with the records, and turns it into an image. The
 * first tests look at the bytes themselves; later ones require random pages to give the same
 * records after decoding and the same bytes however their records are held. The last tests
 * overwrite single bytes and check the internal error number.
 */
#include "store/page/page_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "store/page/btree.h"
#include "store/page/cached_page.h"
#include "tests/store/page/memory_page_source.h"
#include "tests/store/page/tree_checks.h"
#include "tests/store/file/internal_error_probe.h"

namespace vellico::store {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::bytesOf;
using testing::internalErrorOf;
using testing::MemoryPageSource;
using testing::recordOf;
using testing::textOf;

struct PageFixture {
  MemoryPageSource file;
  CachedPage page{file, 0};

  void add(RecordPtr record) {
    RecordNode* node = page.records.insert(std::move(record));
    // serializePage refuses to write more than sizeBound, so the bound has to grow with each
    // insert.
    page.sizeBound += sizeBoundCost(*node, page.level);
  }

  Bytes image() {
    // The serialized bytes must be in page.image first, because completeImage is given only the
    // page.
    page.image = serializePage(page);
    completeImage(page);
    return page.image;
  }
};

// Little-endian 16-bit length at offset 4: bytes 0x58 0x02 give 88 + 512 = 600. It counts the
// header and the encoded records but not the fill.
std::size_t stored(const Bytes& image) {
  return image[4] | image[5] << 8;
}
std::size_t expanded(const Bytes& image) {
  return image[6] | image[7] << 8;
}

// Pads an expected image to its slot, since the tests compare the fill bytes too. A head longer
// than slot would be cut.
Bytes fill(Bytes head, std::size_t slot) {
  head.resize(slot, kImageFill);
  return head;
}

TEST(PageImage, NewRootWithTheEmptyRecordIsOneUnitExactly) {
  PageFixture f;
  f.add(RecordNode::create(0, 0));
  // 18 is the 13-byte header plus a 5-byte record: the head byte 0xC0 and two zero lengths of two
  // bytes.
  const Bytes expected = fill({0x00, 0x02, 0x00, 0x00,         // home offset 512: page 0
                               0x12, 0x00, 0x12, 0x00,         // stored 18, expanded 18
                               0x12, 0x00, 0x01, 0x00,         // size bound 18, one record
                               0x00,                           // leaf
                               0xC0, 0x00, 0x00, 0x00, 0x00},  // both lengths follow: 0 and 0
                              256);
  EXPECT_EQ(f.image(), expected);
}

TEST(PageImage, RecordsSharePrefixesWithTheirPredecessor) {
  PageFixture f;
  f.page.pageNumber = 3;
  f.add(recordOf("abc", "X"));
  f.add(recordOf("abd", "X"));    // same lengths, shares "ab"
  f.add(recordOf("abde", ""));    // same total length, longer key, shares "abd"
  f.add(recordOf("b", "12345"));  // new length, new key length, shares nothing
  // Page 3 has home offset 512 + 3 * 256 = 1280, or 0x0500. In a head byte the low six bits count
  // the bytes shared with the previous record, 0x40 announces a new key length, and 0xC0 a new
  // record length and key length. The records take 9 + 3 + 4 + 11 bytes, which with the header
  // makes 40. The size bound ignores sharing and charges 5 bytes plus the contents per record: 13
  // + 9 + 9 + 9 + 11 = 51.
  const Bytes expected = fill({0x00, 0x05, 0x00, 0x00, 40, 0,   40,  0,   51,  0,   4,  0, 0,  //
                               0xC0, 4,    0,    3,    0,  'a', 'b', 'c', 'X',                 //
                               0x02, 'd',  'X',                                                //
                               0x43, 4,    0,    'e',                                          //
                               0xC0, 6,    0,    1,    0,  'b', '1', '2', '3', '4', '5'},
                              256);
  EXPECT_EQ(f.image(), expected);
}

TEST(PageImage, SharingStopsAt63BytesAndAtTheShorterRecord) {
  PageFixture f;
  const std::string common(100, 'k');
  f.add(recordOf(common + "1"));
  f.add(recordOf(common + "2"));
  f.add(recordOf(common + "2" + "tail"));  // longer than its predecessor
  const Bytes image = f.image();
  // 13 is the end of the header. The page takes 205 bytes, which already fits one unit, so it is
  // not compressed and the offsets can be counted directly.
  std::size_t at = 13;
  EXPECT_EQ(image[at], 0xC0);
  at += 5 + 101;
  // The count has only six bits, so 63 is the cap; the other 38 bytes follow in full.
  EXPECT_EQ(image[at], 0x00 | 63);  // same lengths, 63 of 100 shared bytes
  at += 1 + 101 - 63;
  EXPECT_EQ(image[at], 0xC0 | 63);
}

TEST(PageImage, CompressionIsKeptOnlyWhenItSavesAUnit) {
  struct Case {
    const char* name;
    std::string data;
    bool compressed;
    std::size_t slot;
  } cases[] = {
      {"long run", std::string(1000, '\0'), true, 256},
      // 250 varied bytes and a run of 30: compressing saves bytes but not a unit.
      {"run too short to save a unit",
       [] {
         // This page expands to 13 + 5 + 8 + 280 = 306 bytes and needs two units. One unit would
         // take a saving of 50 bytes, more than the whole run of 30.
         std::string data;
         for (int i = 0; i < 250; ++i) data.push_back(static_cast<char>('!' + i % 90));
         return data + std::string(30, '=');
       }(),
       false, 512},
      {"no run at all", "abcdefgh", false, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageFixture f;
    f.add(RecordNode::create(0, 0));
    f.add(recordOf("key", c.data));
    const Bytes image = f.image();
    EXPECT_EQ(image.size(), c.slot);
    EXPECT_EQ(stored(image) < expanded(image), c.compressed);
    EXPECT_EQ(expanded(image), 13u + 5 + 5 + 3 + c.data.size());
    RecordTree loaded(f.file.nilNode());
    std::uint8_t level = 9;
    std::int32_t bound = 0;
    decodePageImage(image, loaded, level, bound);
    ASSERT_EQ(loaded.count(), 2u);
    EXPECT_EQ(textOf(loaded.last()->data()), c.data);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(bound, f.page.sizeBound);
  }
}

// A loaded record's data, packed or not.
std::string dataText(const RecordNode& record) {
  // recordLength covers key and data together, so the difference is the data alone. copyData
  // serves both forms, so the caller need not ask which it has.
  Bytes data(record.recordLength() - record.keyLength());
  record.copyData(data.data(), data.size());
  return textOf(data);
}

TEST(PageImage, RandomPagesSurviveTheRoundTrip) {
  std::mt19937 random(1812);
  for (int round = 0; round < 200; ++round) {
    PageFixture f;
    f.page.level = static_cast<std::uint8_t>(round % 3);
    f.page.pageNumber = round;
    const int count = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      std::string key(random() % 12, 'a');
      for (char& c : key) c = static_cast<char>('a' + random() % 3);
      std::string data(f.page.level > 0 ? 0 : random() % 150, '.');
      for (char& c : data) c = static_cast<char>(random() % 4 == 0 ? random() : 0);
      if (f.page.records.find(bytesOf(key)) != nullptr) continue;
      RecordPtr record = recordOf(key, data);
      // Set at each level but compared only above the leaves, since leaf images carry no child
      // numbers.
      record->child = static_cast<std::int32_t>(random()) - 1000;
      f.add(std::move(record));
    }
    const Bytes image = f.image();
    ASSERT_EQ(image.size() % 256, 0u);
    // Rounds the stored length up to whole units: 300 gives 555 / 256 = 2, so 512.
    ASSERT_EQ((stored(image) + 255) / 256 * 256, image.size());
    CachedPage loaded(f.file, round);
    loadPageImage(loaded, image);
    ASSERT_TRUE(loaded.recordsLoaded);
    EXPECT_EQ(loaded.level, f.page.level);
    EXPECT_EQ(loaded.sizeBound, f.page.sizeBound);
    ASSERT_EQ(loaded.records.count(), f.page.records.count());
    for (RecordNode *a = f.page.records.first(), *b = loaded.records.first(); a != nullptr;
         a = f.page.records.next(a), b = loaded.records.next(b)) {
      ASSERT_EQ(textOf(a->key()), textOf(b->key()));
      ASSERT_EQ(textOf(a->data()), dataText(*b));
      if (f.page.level > 0) {
        ASSERT_EQ(a->child, b->child);
      }
    }
    EXPECT_EQ(testing::treeFault(loaded.records), "");
    // Decoding has to build a balanced tree: with 7 records the left side gets 3.
    EXPECT_EQ(loaded.records.root()->left->size, loaded.records.count() / 2);
    // The same records give the same bytes again.
    loaded.image = serializePage(loaded);
    completeImage(loaded);
    EXPECT_EQ(loaded.image, image);
  }
}

// Records held packed until a commit give exactly the image that the same
// records held plain give, prefix sharing into the coded data included.
TEST(PageImage, PackedRecordsGiveTheImagesOfPlainOnes) {
  std::mt19937 random(2718);
  for (int round = 0; round < 100; ++round) {
    PageFixture plain;
    PageFixture packed;
    const int count = 1 + static_cast<int>(random() % 8);
    // Records cut from one text at different places: a key that is a
    // prefix of the next one's makes the records share bytes well into the
    // coded data.
    std::string text(200 + random() % 3000, ' ');
    text.replace(0, 12, random() % 2 ? "Garden diary" : "Garden notes");
    if (random() % 3 == 0) text.replace(text.size() / 2, 5, "notes");
    for (int i = 0; i < count; ++i) {
      // Key and data are always one run of the same text, cut at a varying point, so neighbours
      // agree almost to the end. With at least 200 bytes of text and a key of at most 20, data is
      // never empty and its last byte can be replaced.
      const std::size_t keyLength = 1 + random() % 20;
      std::string key = text.substr(0, keyLength);
      std::string data = text.substr(keyLength, text.size() - keyLength - random() % 3);
      if (random() % 4 == 0) data[data.size() - 1] = 'x';
      if (plain.page.records.find(bytesOf(key)) != nullptr) continue;
      plain.add(recordOf(key, data));
      RecordPtr record = RecordNode::makePacked(bytesOf(key), bytesOf(data));
      ASSERT_TRUE(record->packed());
      packed.add(std::move(record));
    }
    EXPECT_EQ(packed.image(), plain.image()) << "round " << round;
  }
}

// Loaded with packing allowed for some keys, a page gives the same records
// (those keys' long data held packed) and, serialized again, the same image.
TEST(PageImage, RecordsLoadedPackedGiveTheSameRecordsAndImage) {
  std::mt19937 random(1414);
  const PackableKey startsWithD = [](std::span<const std::uint8_t> key) {
    return !key.empty() && key[0] == 'd';
  };
  for (int round = 0; round < 100; ++round) {
    PageFixture f;
    f.page.pageNumber = round;
    const int count = 1 + static_cast<int>(random() % 10);
    for (int i = 0; i < count; ++i) {
      std::string key = (random() % 3 ? "d" : "k") + std::to_string(random() % 500);
      std::string data(random() % 1500, ' ');
      data.replace(0, std::min<std::size_t>(data.size(), 7), std::string("title ").substr(0, 7));
      if (data.size() > 100 && random() % 2) data.replace(90, 4, "mid!");
      if (!data.empty() && random() % 2) data.back() = 'z';
      if (f.page.records.find(bytesOf(key)) != nullptr) continue;
      f.add(recordOf(key, data));
    }
    const Bytes image = f.image();
    CachedPage loaded(f.file, round);
    loadPageImage(loaded, image, startsWithD);
    ASSERT_EQ(loaded.records.count(), f.page.records.count());
    bool compressed = stored(image) < expanded(image);
    for (RecordNode *a = f.page.records.first(), *b = loaded.records.first(); a != nullptr;
         a = f.page.records.next(a), b = loaded.records.next(b)) {
      ASSERT_EQ(textOf(a->key()), textOf(b->key()));
      ASSERT_EQ(textOf(a->data()), dataText(*b));
      // Packing is required only for long data with a matching key on a compressed page; for the
      // rest either form passes.
      if (!compressed || a->key()[0] != 'd' || a->data().size() < 200) continue;
      EXPECT_TRUE(b->packed()) << textOf(b->key());
    }
    EXPECT_EQ(testing::treeFault(loaded.records), "");
    loaded.image = serializePage(loaded);
    completeImage(loaded);
    EXPECT_EQ(loaded.image, image) << "round " << round;
  }
}

TEST(PageImage, EncodingBeyondTheSizeBoundIs1664) {
  PageFixture f;
  f.add(recordOf("key", "data"));
  // The encoding takes 13 + 5 + 7 = 25 bytes, and the bound drops from 25 to 15.
  f.page.sizeBound -= 10;
  EXPECT_EQ(internalErrorOf([&] { serializePage(f.page); }), 1664);
}

TEST(PageImage, SlotAboveTheLargestClassIs1683) {
  PageFixture f;
  // Two incompressible records that fit the size bound's split limit only
  // because nobody split the page: 15104 bytes are exceeded.
  std::string data;
  std::mt19937 random(7);
  for (int i = 0; i < 7600; ++i) data.push_back(static_cast<char>('a' + random() % 26));
  f.add(recordOf("a", data));
  // The keys differ in the first byte, so nothing is shared and the page takes 13 + 2 * 7606 =
  // 15225 bytes.
  f.add(recordOf("b", data));
  EXPECT_EQ(internalErrorOf([&] { serializePage(f.page); }), 1683);
}

struct DamageCase {
  const char* name;
  bool compressed;
  std::size_t offset;
  std::uint8_t value;
  int error;
};

// Both images hold three records, and only the last one's data decides whether the page is
// compressed. In the plain one the records start at offsets 13, 18 and 31.
Bytes damageFixtureImage(bool compressed) {
  PageFixture f;
  f.page.pageNumber = 2;
  f.add(RecordNode::create(0, 0));
  f.add(recordOf("alpha", "one"));
  f.add(recordOf("alphabet", compressed ? std::string(600, 'z') : "abcdefghijklmnop"));
  return f.image();
}

TEST(PageImage, DamagedImagesAreInternalErrors) {
  const Bytes plain = damageFixtureImage(false);
  const Bytes compressed = damageFixtureImage(true);
  ASSERT_EQ(stored(plain), expanded(plain));
  ASSERT_LT(stored(compressed), expanded(compressed));
  // In the plain image the stored length is 55. Setting byte 5 to 2 makes it 567, which needs
  // three units instead of the one present; setting byte 6 to 16 puts the expanded length below
  // the stored one. Byte 18 is the head of "alpha", which then claims 5 bytes from the empty
  // record.
  const DamageCase cases[] = {
      {"stored length of another class", false, 5, 0x02, 1482},
      {"stored length zero", false, 4, 0x00, 1482},
      {"one record too many", false, 10, 4, 1607},
      {"one record too few", false, 10, 2, 1607},
      {"stored beyond expanded", false, 6, 0x10, 1607},
      {"first record without lengths", false, 13, 0x00, 1607},
      {"key longer than record", false, 17, 0x7F, 1607},
      {"shares more than the previous record has", false, 13 + 5, 0x05, 1607},
      {"level turns the records into a child array", false, 12, 1, 1607},
      {"expanded length beyond the stream", true, 7, 0x10, 1607},
      {"one record too many, compressed", true, 10, 4, 1607},
      {"literal count beyond the slot", true, 13, 0x7F, 1607},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged = c.compressed ? compressed : plain;
    damaged[c.offset] = c.value;
    RecordNode nil;
    RecordTree tree(&nil);
    std::uint8_t level = 0;
    std::int32_t bound = 0;
    EXPECT_EQ(internalErrorOf([&] { decodePageImage(damaged, tree, level, bound); }), c.error);
    // A failed decode must not leave part of the records behind.
    EXPECT_TRUE(tree.empty());
  }
  RecordNode nil;
  RecordTree tree(&nil);
  std::uint8_t level = 0;
  std::int32_t bound = 0;
  // 55 stored bytes would fit in 128, but the slot has to be exactly the size the stored length
  // calls for.
  const Bytes halfSlot(plain.begin(), plain.begin() + 128);
  EXPECT_EQ(internalErrorOf([&] { decodePageImage(halfSlot, tree, level, bound); }), 1482);
}

TEST(PageImage, DamagedRecordAreasNeverReadBeyondTheSlot) {
  // Every single-byte change of a small image either decodes or is an
  // orderly internal error (the sanitizers watch the reads).
  PageFixture f;
  f.add(RecordNode::create(0, 0));
  f.add(recordOf("k1", std::string(40, 'x')));
  f.add(recordOf("k2", "yz"));
  const Bytes good = f.image();
  // Starts after the home offset. The records end before byte 80, so the range covers them all and
  // some fill.
  for (std::size_t at = 4; at < 80; ++at) {
    for (int value : {0x00, 0x3F, 0x7F, 0x80, 0xC0, 0xFF}) {
      Bytes damaged = good;
      damaged[at] = static_cast<std::uint8_t>(value);
      RecordTree records(f.file.nilNode());
      std::uint8_t level = 0;
      std::int32_t bound = 0;
      const int error = internalErrorOf([&] { decodePageImage(damaged, records, level, bound); });
      EXPECT_TRUE(error == 0 || error == 1482 || error == 1607)
          << at << " " << value << " " << error;
    }
  }
}

}  // namespace
}  // namespace vellico::store
