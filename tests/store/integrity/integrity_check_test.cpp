/*
 * Runs the integrity check over small data files, sound ones and ones with a deliberate fault, and
 * compares the report with what was planted. Most images start from one two-level tree, changed
 * through its drafts, its header hook or its finished bytes, depending on which layer has to be
 * wrong. Faults are recognised by a piece of the report's text, so rewording a finding means
 * changing the tests too. Other tests go through an installed fake file system, to cover opening,
 * locking, the cipher and the store's own reads.
 */
#include "store/integrity/integrity_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "store/file/file_header.h"
#include "store/file/store_file.h"
#include "store/page/btree.h"
#include "tests/store/integrity/fault_file_system.h"
#include "tests/store/integrity/file_image_builder.h"
#include "tests/store/integrity/store_session.h"

namespace vellico::testing {
namespace {

using store::checkIntegrityOfImage;
using store::IntegrityOptions;
using store::IntegrityReport;

// Root index page over three leaves: "" | "g" | "p".
FileImageBuilder twoLevelTree() {
  // The index page is added first to become the root, and gets its entries only after the leaves
  // have their indexes. All four images fit one 256-byte unit, so builder indexes 0 to 3 are also
  // the page numbers. The tests that edit raw bytes depend on this: page 1 starts at 512 + 256.
  FileImageBuilder b;
  PageDraft index;
  index.level = 1;
  const int root = b.addPage(index);
  const int left = b.addPage(leafWithKeys({"a", "b", "c"}, true));
  const int middle = b.addPage(leafWithKeys({"g", "h"}, false));
  const int right = b.addPage(leafWithKeys({"p", "q", "r"}, false));
  // Each separator repeats the first key of its child; the empty one matches the empty record that
  // opens the left leaf.
  b.page(root).records = {{{}, {}, left}, {bytesOf("g"), {}, middle}, {bytesOf("p"), {}, right}};
  return b;
}

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 as a plain int
// would reach the sign bit.
std::uint32_t get32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

TEST(IntegrityCheck, SoundFilesPass) {
  FileImageBuilder single;
  // The smallest tree: one leaf with just the empty record, which counts as a page but not as a
  // record.
  single.addPage(leafWithKeys({}, true));
  const IntegrityReport justRoot = checkIntegrityOfImage(single.build());
  EXPECT_TRUE(justRoot.ok()) << justRoot.describe();
  EXPECT_EQ(justRoot.pages, 1u);
  EXPECT_EQ(justRoot.records, 0u);
  EXPECT_EQ(justRoot.depth, 1);

  const IntegrityReport tree = checkIntegrityOfImage(twoLevelTree().build());
  EXPECT_TRUE(tree.ok()) << tree.describe();
  EXPECT_EQ(tree.pages, 4u);
  // 3 + 2 + 3 leaf records; neither the empty record nor the index entries are counted.
  EXPECT_EQ(tree.records, 8u);
  EXPECT_EQ(tree.depth, 2);

  // Zero bytes mean a new file and pass, whereas a file of 300 bytes is reported below as a short
  // header.
  const IntegrityReport empty = checkIntegrityOfImage(Bytes{});
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.newFile);
}

// One row of the damage table. The image is built when the row is run, and the name only labels
// failures.
struct Damage {
  const char* name;
  std::function<Bytes()> make;
  const char* expected;  // part of one finding's text
};

TEST(IntegrityCheck, FindsEachKindOfDamage) {
  // The edit is captured by value because the inner lambda runs after this one has returned. Each
  // run edits a fresh tree, so no damage carries over to another case.
  const auto edited = [](std::function<void(FileImageBuilder&)> edit) {
    return [edit] {
      FileImageBuilder b = twoLevelTree();
      edit(b);
      return b.build();
    };
  };
  // The edit reaches the header after the pages are placed, so the header disagrees with pages
  // that are themselves sound.
  const auto header = [](std::function<void(store::FileHeader&)> edit) {
    return [edit] {
      FileImageBuilder b = twoLevelTree();
      b.editHeader = edit;
      return b.build();
    };
  };
  const Damage cases[] = {
      {"short header", [] { return Bytes(300, 0); }, "header is 300 bytes"},
      {"wrong magic", header([](auto& h) { h.magic = 0x12345678; }), "wrong magic"},
      {"keys out of order",
       edited([](auto& b) { std::swap(b.page(3).records[0], b.page(3).records[1]); }), "not above"},
      {"separator differs from child's first key",
       edited([](auto& b) { b.page(0).records[1].key = bytesOf("f"); }),
       "differs from its separator"},
      {"key not below the next separator", edited([](auto& b) {
         // "pp" keeps the leaf in ascending order after "h" but lies above "p", the separator of
         // the next leaf, so only the upper bound is broken.
         b.page(2).records.push_back({bytesOf("pp"), {}});
       }),
       "not below the next separator"},
      {"separator with data", edited([](auto& b) { b.page(0).records[2].data = bytesOf("x"); }),
       "carries data"},
      {"wrong size bound", edited([](auto& b) { b.page(1).sizeBound = 200; }), "size bound 200"},
      {"level mismatch", edited([](auto& b) { b.page(2).level = 1; }), "level 1, expected 0"},
      {"missing empty record", edited([](auto& b) {
         b.page(1).records.erase(b.page(1).records.begin());
         // The leaf now starts with "a", so its separator has to follow; otherwise the two would
         // differ as well.
         b.page(0).records[0].key = bytesOf("a");
       }),
       "does not start with the empty record"},
      {"page reached twice", edited([](auto& b) { b.page(0).records[2].child = 2; }),
       "reached twice"},
      {"empty leaf", edited([](auto& b) { b.page(2).records.clear(); }), "holds no records"},
      {"hole in a block",
       [] {
         FileImageBuilder b = twoLevelTree();
         // The fifth page takes number 4 and stretches the class 1 block to end at 5, leaving a
         // slot that the tree never reaches.
         b.addPage(leafWithKeys({"z"}, false));  // in a block, but no entry names it
         return b.build();
       },
       "holds no page"},
      {"root outside every block", header([](auto& h) { h.rootPage = 4000; }),
       "not at a slot of any block"},
      {"block overlaps the one below", header([](auto& h) { h.blockEnd[1] = h.blockStart[2] + 2; }),
       "overlaps"},
      {"block not a whole number of slots", header([](auto& h) {
         // The block runs from 4 to 6, two units where a class 3 slot needs three. It starts at
         // the end of block 1 so that it overlaps nothing.
         h.blockStart[3] = h.blockEnd[1];
         h.blockEnd[3] = h.blockStart[3] + 2;
       }),
       "whole number of slots"},
      {"data end beyond the file", header([](auto& h) {
         // 459 - 400 is exactly one class 59 slot, so the block is well formed and only its end is
         // wrong: the file has just four units of pages.
         h.blockStart[59] = 400;
         h.blockEnd[59] = 459;
       }),
       "beyond the end of the file"},
      {"closed log not at the data end", header([](auto& h) { h.logStart = h.logEnd = 512; }),
       "not at the data end"},
      {"change count 0", header([](auto& h) { h.changeCount = 0; }), "change count 0"},
      {"wrong home offset",
       [] {
         Bytes file = twoLevelTree().build();
         // Page 1 belongs at 768, or 0x0300. Flipping this bit gives 0x0200, the offset of page 0.
         file[512 + 256 + 1] ^= 0x01;  // page 1's home offset
         return file;
       },
       "home offset"},
      {"truncated file",
       [] {
         Bytes file = twoLevelTree().build();
         // Cuts off the whole slot of page 3, while the header still counts it.
         file.resize(file.size() - 256);
         return file;
       },
       "beyond the end of the file"},
  };
  for (const auto& c : cases) {
    const IntegrityReport report = checkIntegrityOfImage(c.make());
    EXPECT_FALSE(report.ok()) << c.name;
    // Looks for the expected text anywhere in the report, because one fault may lead to further
    // findings.
    EXPECT_NE(report.describe().find(c.expected), std::string::npos) << c.name << ":\n"
                                                                     << report.describe();
  }
}

// What the check finds the store's own reads find too, and end with the
// file's damage instead of answering from the wrong page.
TEST(IntegrityCheck, ReadsThroughAPageOutsideItsEntryEndWithTheDamagedFile) {
  const std::pair<const char*, std::function<void(FileImageBuilder&)>> cases[] = {
      {"page reached twice", [](auto& b) { b.page(0).records[2].child = 2; }},
      {"key not below the next separator",
       [](auto& b) {
         b.page(2).records.push_back({bytesOf("pp"), {}});
       }},
  };
  for (const auto& [name, edit] : cases) {
    SCOPED_TRACE(name);
    FileImageBuilder b = twoLevelTree();
    edit(b);
    const Bytes image = b.build();
    // The statement runs in a child process, as the store is expected to end it. The exit codes
    // tell the outcomes apart: 2 is the damage exit, 3 a failed open and 0 a read that went
    // through unnoticed.
    EXPECT_EXIT(
        {
          FaultFileSystem fs;
          ScopedFileSystem installed(fs);
          fs.setFile("T.VDB", image);
          store::StoreFile file;
          if (file.open("T.VDB", 0x40) != 0) ::_exit(3);
          contentOf(file);
          ::_exit(0);
        },
        ::testing::ExitedWithCode(2), "damaged data file: T.VDB");
  }
  // The sound tree reads through.
  FaultFileSystem fs;
  // Declared after fs, so it is destroyed first and the fake file system outlives its
  // installation.
  ScopedFileSystem installed(fs);
  fs.setFile("T.VDB", twoLevelTree().build());
  store::StoreFile file;
  ASSERT_EQ(file.open("T.VDB", 0x40), 0);
  EXPECT_EQ(contentOf(file).size(), 8u);
}

TEST(IntegrityCheck, ReportsUndecodablePagesWithoutEndingTheProcess) {
  // Both edits hit page 1, whose image is 37 bytes long with 4 records. The first turns the length
  // 0x0025 into 0x0225, or 549; the second asks for 64 records, which would need at least 64 flag
  // bytes.
  const std::function<void(Bytes&)> damages[] = {
      // Stored length claims two units in a one-unit slot.
      [](Bytes& file) { file[512 + 256 + 5] = 0x02; },
      // Record count beyond what the record area holds.
      [](Bytes& file) { file[512 + 256 + 10] = 0x40; },
  };
  for (const auto& damage : damages) {
    Bytes file = twoLevelTree().build();
    damage(file);
    const IntegrityReport report = checkIntegrityOfImage(file);
    EXPECT_NE(report.describe().find("does not decode"), std::string::npos) << report.describe();
  }
  // An image must fill its slot's class exactly, so one stored in a larger
  // class than it needs is damage too.
  FileImageBuilder roomy = twoLevelTree();
  // The builder moves the page to a class 3 block and adjusts its home offset and the root's
  // entry, so the unfilled slot is the only thing wrong.
  roomy.page(2).minimumClass = 3;
  const IntegrityReport report = checkIntegrityOfImage(roomy.build());
  EXPECT_NE(report.describe().find("does not decode"), std::string::npos) << report.describe();
}

// Moves page 2's image into a log behind the data end and points the
// header's log bounds at it, as a commit interrupted after its first phase.
Bytes withPendingLog(Bytes file, const FileImageBuilder& b) {
  // The builder's file ends with its last page, so its size is the data end. For the usual tree
  // the log then covers bytes 1536 to 2304: one page of 256 bytes and a header of 512.
  const std::uint32_t dataEnd = static_cast<std::uint32_t>(file.size());
  const std::size_t home = static_cast<std::size_t>(store::pageOffset(b.pageNumber(2)));
  Bytes loggedPage(file.begin() + static_cast<std::ptrdiff_t>(home),
                   file.begin() + static_cast<std::ptrdiff_t>(home + 256));
  // Must come after the copy above. With the home slot overwritten, the page can be read only from
  // the log.
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(home), 256, 0xEE);  // old content
  // Copied before the bounds change, so the logged header still describes a closed log, while the
  // one at the front announces a pending one.
  Bytes loggedHeader(file.begin(), file.begin() + 512);
  file.insert(file.end(), loggedPage.begin(), loggedPage.end());
  file.insert(file.end(), loggedHeader.begin(), loggedHeader.end());
  store::FileHeader h = store::FileHeader::decode(file.data());
  h.logStart = dataEnd;
  h.logEnd = static_cast<std::uint32_t>(file.size());
  h.encode(file.data());
  return file;
}

TEST(IntegrityCheck, PendingLogIsAFindingUnlessReadThrough) {
  const FileImageBuilder b = twoLevelTree();
  const Bytes file = withPendingLog(b.build(), b);
  // Compares two header fields straight from the bytes, so the prepared file is checked without
  // the store's own decoder.
  ASSERT_NE(get32(file, 6), get32(file, 10));

  const IntegrityReport strict = checkIntegrityOfImage(file);
  EXPECT_TRUE(strict.logPending);
  EXPECT_NE(strict.describe().find("a log is pending"), std::string::npos);

  IntegrityOptions readThrough;
  readThrough.allowPendingLog = true;
  const IntegrityReport lenient = checkIntegrityOfImage(file, readThrough);
  EXPECT_TRUE(lenient.ok()) << lenient.describe();
  // All 8 records turn up only if "g" and "h" come from the log, since their home slot holds
  // filler.
  EXPECT_EQ(lenient.records, 8u);

  Bytes cut = file;
  // The header still puts the log's end at 2304, but the file now stops at 2240.
  cut.resize(cut.size() - 64);
  EXPECT_NE(checkIntegrityOfImage(cut, readThrough).describe().find("log ends beyond"),
            std::string::npos);
}

TEST(IntegrityCheck, ChecksAFileThroughTheFileLayer) {
  FaultFileSystem fs;
  ScopedFileSystem installed(fs);
  fs.setFile("DATA.VDB", twoLevelTree().build());
  const IntegrityReport report = store::checkIntegrity("DATA.VDB");
  EXPECT_TRUE(report.ok()) << report.describe();
  EXPECT_EQ(report.records, 8u);
  // It leaves its reader slot behind it, and nothing else.
  EXPECT_EQ(fs.counts().writes, 0u);
  // Equal counts mean that each lock taken was given back, however many the check needs.
  EXPECT_EQ(fs.counts().locks, fs.counts().unlocks);

  // A file that cannot be opened comes back as a finding in the report.
  const IntegrityReport missing = store::checkIntegrity("NONE.VDB");
  EXPECT_NE(missing.describe().find("cannot open"), std::string::npos);
}

// A file the store wrote with an owner string is checked through the same
// cipher; without it, or with another one, its header does not read.
TEST(IntegrityCheck, ChecksAnEncipheredFileWithItsOwnerString) {
  FaultFileSystem fs;
  ScopedFileSystem installed(fs);
  {
    // The inner scope ends the writer's life before the check opens the same file.
    store::StoreFile file;
    ASSERT_EQ(file.open("OWNED.VDB", 0x142, "s3cret"), 0);
    file.beginWriting();
    store::BTree tree(file);
    // Keys arrive in numeric order, which is not key order: "owned10" sorts before "owned2". The
    // tree therefore also has to insert between existing records.
    for (int i = 0; i < 200; ++i) {
      const std::string key = "owned" + std::to_string(i);
      tree.insert(store::RecordNode::make(bytesOf(key), Bytes(40, static_cast<std::uint8_t>(i))));
    }
    ASSERT_EQ(file.close(), 0);
  }
  IntegrityOptions owned;
  owned.owner = "s3cret";
  const IntegrityReport report = store::checkIntegrity("OWNED.VDB", owned);
  EXPECT_TRUE(report.ok()) << report.describe();
  EXPECT_EQ(report.records, 200u);

  EXPECT_NE(store::checkIntegrity("OWNED.VDB").describe().find("wrong magic"), std::string::npos);
  IntegrityOptions other;
  // Differs from the right string in its last letter only, so a near match must fail just as a
  // missing one does.
  other.owner = "s3cres";
  EXPECT_NE(store::checkIntegrity("OWNED.VDB", other).describe().find("wrong magic"),
            std::string::npos);
}

}  // namespace
}  // namespace vellico::testing
