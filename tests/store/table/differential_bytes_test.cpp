// Every byte of the files that a table of workloads leaves behind, pinned by
// a hash. Memory and speed work on the store (how changed records are held,
// how pages are cached, decoded and serialized) must not change a byte that
// other copies of the program read, so each workload runs a fixed sequence
// of operations with fixed record contents and fixed transaction ids and
// compares size and hash of every file in its folder (the log area behind
// the data end and the control file included) with the values recorded
// before that work began. What the cache keeps decides where later inserts
// split, so the workloads read between their writes and reopen their files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "data/table_declarations.h"
#include "store/file/transaction.h"
#include "store/transaction_frame.h"
#include "tests/store/entry/descriptor_builder.h"
#include "tests/store/table/file_bytes.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

using data::bookmarkTable;
using data::folderTable;

// A fixed id instead of the time of day: the markers of two-file commits
// hold it.
std::uint32_t fixedTransactionId() {
  return 0x12345678;
}

class DifferentialBytes;
using WorkloadRun = void (DifferentialBytes::*)();

struct Workload {
  const char* name;
  WorkloadRun run;
  // "<file> <size> <hash>" per file of the folder, by name, joined by "; ".
  const char* expected;
};

void PrintTo(const Workload& workload, std::ostream* out) {
  *out << workload.name;
}

class DifferentialBytes : public TableTest, public ::testing::WithParamInterface<Workload> {
 public:
  void bulkTransaction();
  void singleAdds();
  void mixedChanges();
  void builds();
  void twoFileTransactions();
  void rollbacks();
  void reopenings();
  void exclusiveFiles();

 protected:
  void SetUp() override {
    TableTest::SetUp();
    Transaction::setIdSource(fixedTransactionId);
  }
  void TearDown() override {
    if (transactionActive()) rollbackTransaction();
    for (TableDeclaration* t : {&folderTable, &bookmarkTable}) {
      if (tableStateOf(*t) != nullptr && tableStateOf(*t)->has(StateFlag::kIsOpen)) Close(*t);
    }
    TableTest::TearDown();
    Transaction::setIdSource(nullptr);
    Transaction::process().init();
  }

  // Size and hash of every file in the folder, by name.
  std::string digest() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::ostringstream out;
    for (const auto& file : files) {
      const std::vector<char> bytes = fileBytes(file.string());
      if (out.tellp() > 0) out << "; ";
      out << file.filename().string() << ' ' << bytes.size() << ' ' << fnv1a(bytes);
    }
    return out.str();
  }

  // The program's two tables, created and opened as the program opens them,
  // with the control file in the test's folder under a fixed name.
  void openProgramTables() {
    for (TableDeclaration* t : {&folderTable, &bookmarkTable}) {
      Create(*t);
      ASSERT_EQ(lastError(), 0);
      Open(*t, data::kTableOpenMode);
      ASSERT_EQ(lastError(), 0);
    }
    Send(folderTable, "TCF=CONTROL.TCF");
  }
  void closeProgramTables() {
    Close(bookmarkTable);
    Close(folderTable);
    ASSERT_EQ(lastError(), 0);
  }
  void reopenProgramTables() {
    closeProgramTables();
    for (TableDeclaration* t : {&folderTable, &bookmarkTable}) {
      Open(*t, data::kTableOpenMode);
      ASSERT_EQ(lastError(), 0);
    }
  }

  static std::string folderOf(int i) { return numbered("Folder ", (i * 7919) % 37); }

  // Bookmarks of many shapes: notes of every length up to the whole field
  // (so pages of many size classes, compressed and plain), some filled to
  // the last byte, addresses short and long.
  static void fillBookmark(int i) {
    data::bookmarkRecord.fill(' ');
    data::velTitle() = numbered(i % 3 == 0 ? "Linux notes " : "Garden diary ", i);
    data::velFolder() = folderOf(i);
    std::string address = numbered("https://www.example.org/articles/page-", i * 31 % 1000);
    if (i % 11 == 0) address += std::string(static_cast<std::size_t>(i % 1400), 'a' + i % 26);
    data::velAddress() = address;
    std::string notes;
    const int words = i % 17 == 0 ? 900 : (i * 13) % 60;
    for (int w = 0; w < words; ++w) notes += numbered("word", (i + w) % 97) + " ";
    if (i % 29 == 0) notes = std::string(5000, static_cast<char>('A' + i % 26));
    data::velNotes() = notes;
  }

  void addBookmark(int i) {
    fillBookmark(i);
    Add(bookmarkTable);
    ASSERT_EQ(lastError(), 0) << "bookmark " << i;
    numbers_.push_back(Pointer(bookmarkTable));
    alive_.push_back(true);
  }
  void addFolder(int f) {
    data::folderRecord.fill(' ');
    data::folFolder() = numbered("Folder ", f);
    Add(folderTable);
    ASSERT_EQ(lastError(), 0) << "folder " << f;
  }

  void inTransaction(std::initializer_list<TableDeclaration*> tables, bool commit, auto body) {
    std::vector<TableDeclaration*> list(tables);
    ASSERT_EQ(beginTransaction(2, list), 0);
    body();
    if (commit) {
      ASSERT_EQ(commitTransaction(), 0);
    } else {
      rollbackTransaction();
    }
  }

  // Reads `count` bookmarks through VEL:KeyFolder from the start and
  // `count` through VEL:KeyTitle from the end: loads pages into the cache.
  void readThroughKeys(int count) {
    SetKey(data::velKeyFolder);
    for (int n = 0; n < count; ++n) {
      Next(bookmarkTable);
      if (lastError() != 0) break;
    }
    SetKey(data::velKeyTitle);
    for (int n = 0; n < count; ++n) {
      Previous(bookmarkTable);
      if (lastError() != 0) break;
    }
    runtime::errorState().clear();
  }

  // Changes and deletes pass over bookmarks already deleted.
  void changeBookmark(std::size_t index, int variant) {
    if (!alive_[index]) return;
    GetByPointer(bookmarkTable, numbers_[index]);
    ASSERT_EQ(lastError(), 0);
    switch (variant % 4) {
      case 0:
        data::velNotes() = std::string(4900, 'x');
        break;
      case 1:
        data::velNotes() = std::string();
        break;
      case 2:
        data::velTitle() = numbered("Renamed ", static_cast<long>(index));
        break;
      default:
        data::velFolder() = folderOf(static_cast<int>(index) + 5);
        break;
    }
    Put(bookmarkTable);
    ASSERT_EQ(lastError(), 0);
  }
  void deleteBookmark(std::size_t index) {
    if (!alive_[index]) return;
    GetByPointer(bookmarkTable, numbers_[index]);
    ASSERT_EQ(lastError(), 0);
    Delete(bookmarkTable);
    ASSERT_EQ(lastError(), 0);
    alive_[index] = false;
  }
  // After a rollback: the bookmarks as they were before it.
  void restoreBookmarks(std::size_t count, const std::vector<bool>& alive) {
    numbers_.resize(count);
    alive_ = alive;
    alive_.resize(count);
  }

  // A table of a 20-byte name, a number and a note, with a unique key on
  // the name and a key with duplicates on the number.
  TestTable& keyedPlainTable() {
    return plainTable("PLAIN", {{1}, {2}}, {0, KeyAttribute::kDuplicates});
  }
  // A table of a 2000-byte text and a number, keyed on both: a build of it
  // runs in several batches. Texts of the same number modulo 37 share at
  // least 200 leading bytes, more than a record may share with the one
  // before it in a page.
  TestTable& bigTable() {
    DescriptorBuilder b;
    b.text(0, "BIG", 2000).plain(2000, "NUM", FieldType::kSigned32);
    return declare("BIG", b.done(), 2004, {{1}, {-2}}, {KeyAttribute::kDuplicates, 0});
  }
  static void fillBig(TestTable& t, int i) {
    std::string text = "record " + std::to_string(i % 37);
    text.resize(static_cast<std::size_t>(200 + (i * 71) % 1800),
                static_cast<char>('a' + i % 37 % 26));
    text.resize(2000, ' ');
    std::copy(text.begin(), text.end(), t.record.begin());
    std::memcpy(t.record.data() + 2000, &i, 4);
  }

  std::vector<std::int32_t> numbers_;  // bookmark record numbers in the order added
  std::vector<bool> alive_;            // not deleted, by the same index
};

// 40 folders and 1,500 bookmarks in one transaction over both files, as the
// bulk benchmark does, then a few single adds into the full file.
void DifferentialBytes::bulkTransaction() {
  openProgramTables();
  inTransaction({&folderTable, &bookmarkTable}, true, [&] {
    for (int f = 0; f < 40; ++f) addFolder(f);
    for (int i = 0; i < 1500; ++i) addBookmark(i);
  });
  for (int i = 1500; i < 1510; ++i) addBookmark(i);
  closeProgramTables();
}

// Every add committed on its own, with lookups between them.
void DifferentialBytes::singleAdds() {
  openProgramTables();
  for (int f = 0; f < 37; ++f) addFolder(f);
  for (int i = 0; i < 400; ++i) {
    addBookmark(i);
    if (i % 10 == 9) {
      data::folFolder() = folderOf(i);
      GetByKey(folderTable, data::folKeyFolder);
      ASSERT_EQ(lastError(), 0);
      readThroughKeys(5);
    }
  }
  closeProgramTables();
}

// Adds, changes that grow, shrink and move records between keys, and
// deletes, mixed, in single commits and in transactions, with reads.
void DifferentialBytes::mixedChanges() {
  openProgramTables();
  inTransaction({&bookmarkTable}, true, [&] {
    for (int i = 0; i < 600; ++i) addBookmark(i);
  });
  readThroughKeys(300);
  for (int i = 600; i < 900; ++i) {
    addBookmark(i);
    const auto index = static_cast<std::size_t>(i * 37 % 600);
    if (i % 3 == 0) changeBookmark(index, i);
    if (i % 7 == 0) deleteBookmark(static_cast<std::size_t>(i - 600));
    if (i % 50 == 0) readThroughKeys(100);
  }
  inTransaction({&bookmarkTable}, true, [&] {
    for (std::size_t n = 1; n < 600; n += 5) changeBookmark(n, static_cast<int>(n));
    for (std::size_t n = 302; n < 600; n += 7) deleteBookmark(n);
    for (int i = 900; i < 1100; ++i) addBookmark(i);
  });
  closeProgramTables();
}

// Records appended without keys and the keys built afterwards, in batches,
// then changes that keep the keys, and one key built again.
void DifferentialBytes::builds() {
  TestTable& t = bigTable();
  Create(t.table);
  Open(t.table, 0x12);
  ASSERT_EQ(lastError(), 0);
  Stream(t.table);
  for (int i = 0; i < 600; ++i) {
    fillBig(t, i);
    Append(t.table);
    ASSERT_EQ(lastError(), 0);
  }
  Flush(t.table);
  Build(t.table);
  ASSERT_EQ(lastError(), 0);
  for (int i = 600; i < 700; ++i) {
    fillBig(t, i);
    Add(t.table);
    ASSERT_EQ(lastError(), 0);
  }
  std::vector<std::int32_t> numbers;  // in the order of the number key
  SetKey(t.keyBlocks[1]);
  for (Next(t.table); lastError() == 0; Next(t.table)) numbers.push_back(Pointer(t.table));
  ASSERT_EQ(numbers.size(), 700u);
  runtime::errorState().clear();
  for (std::size_t n = 1; n < numbers.size(); n += 13) {
    GetByPointer(t.table, numbers[n]);
    ASSERT_EQ(lastError(), 0);
    Delete(t.table);
    ASSERT_EQ(lastError(), 0);
  }
  BuildKey(t.keyBlocks[1]);
  ASSERT_EQ(lastError(), 0);
  Close(t.table);

  openProgramTables();
  Stream(bookmarkTable);
  for (int i = 0; i < 300; ++i) {
    fillBookmark(i);
    Append(bookmarkTable);
    ASSERT_EQ(lastError(), 0);
  }
  Flush(bookmarkTable);
  ASSERT_EQ(lastError(), 0);
  closeProgramTables();
  Open(bookmarkTable, 0x12);
  ASSERT_EQ(lastError(), 0);
  Build(bookmarkTable);
  ASSERT_EQ(lastError(), 0);
  Close(bookmarkTable);
}

// Transactions over both files: each adds a folder with bookmarks, renames
// an earlier folder with its bookmarks or deletes some.
void DifferentialBytes::twoFileTransactions() {
  openProgramTables();
  for (int n = 0; n < 30; ++n) {
    inTransaction({&folderTable, &bookmarkTable}, true, [&] {
      addFolder(n);
      for (int i = n * 15; i < n * 15 + 15; ++i) addBookmark(i);
      if (n % 5 == 4) {
        data::folFolder() = numbered("Folder ", n - 2);
        GetByKey(folderTable, data::folKeyFolder);
        ASSERT_EQ(lastError(), 0);
        data::folFolder() = numbered("Moved ", n);
        Put(folderTable);
        ASSERT_EQ(lastError(), 0);
        for (int i = (n - 2) * 15; i < (n - 1) * 15; i += 2) {
          changeBookmark(static_cast<std::size_t>(i), 3);
        }
      }
      if (n % 7 == 6) {
        for (int i = (n - 3) * 15 + 1; i < (n - 2) * 15; i += 3) {
          deleteBookmark(static_cast<std::size_t>(i));
        }
      }
    });
    if (n % 10 == 9) readThroughKeys(50);
  }
  closeProgramTables();
}

// Transactions rolled back among committed ones, after reads and changes,
// over one file and over two.
void DifferentialBytes::rollbacks() {
  openProgramTables();
  inTransaction({&folderTable, &bookmarkTable}, true, [&] {
    for (int f = 0; f < 20; ++f) addFolder(f);
    for (int i = 0; i < 200; ++i) addBookmark(i);
  });
  const std::size_t committed = numbers_.size();
  const std::vector<bool> alive = alive_;
  inTransaction({&bookmarkTable}, false, [&] {
    for (int i = 200; i < 300; ++i) addBookmark(i);
    for (std::size_t n = 0; n < 200; n += 9) changeBookmark(n, static_cast<int>(n));
    for (std::size_t n = 4; n < 200; n += 11) deleteBookmark(n);
  });
  restoreBookmarks(committed, alive);
  readThroughKeys(80);
  for (int i = 300; i < 340; ++i) addBookmark(i);
  const std::vector<bool> aliveAfterAdds = alive_;
  inTransaction({&folderTable, &bookmarkTable}, false, [&] {
    for (int f = 20; f < 30; ++f) addFolder(f);
    for (int i = 340; i < 400; ++i) addBookmark(i);
  });
  restoreBookmarks(committed + 40, aliveAfterAdds);
  inTransaction({&folderTable, &bookmarkTable}, true, [&] {
    for (int f = 30; f < 35; ++f) addFolder(f);
    for (std::size_t n = 1; n < 200; n += 6) changeBookmark(n, static_cast<int>(n) + 1);
  });
  closeProgramTables();
}

// Batches with the files closed and opened again between them: every
// batch starts from an empty cache.
void DifferentialBytes::reopenings() {
  openProgramTables();
  for (int f = 0; f < 37; ++f) addFolder(f);
  for (int batch = 0; batch < 6; ++batch) {
    inTransaction({&bookmarkTable}, true, [&] {
      for (int i = batch * 100; i < batch * 100 + 100; ++i) addBookmark(i);
    });
    reopenProgramTables();
    readThroughKeys(40);
    for (int n = 0; n < 10; ++n) {
      const auto index = static_cast<std::size_t>(batch * 100 + n * 9);
      if (n % 2 == 0) {
        changeBookmark(index, n + batch);
      } else {
        deleteBookmark(index);
      }
    }
    reopenProgramTables();
  }
  closeProgramTables();
}

// Files no other process may write: their caches last across operations
// and commits, so what a cache keeps decides the splits of every later add.
// The second file holds more pages than the cache keeps unchanged.
void DifferentialBytes::exclusiveFiles() {
  TestTable& t = keyedPlainTable();
  Create(t.table);
  Open(t.table, 0x12);
  ASSERT_EQ(lastError(), 0);
  std::vector<std::int32_t> numbers;
  for (int i = 0; i < 400; ++i) {
    fillPlain(t, numbered("n", (i * 7907) % 10007), i % 50, numbered("", i % 1000));
    Add(t.table);
    ASSERT_EQ(lastError(), 0);
    numbers.push_back(Pointer(t.table));
    if (i % 5 == 4) {
      GetByPointer(t.table, numbers[static_cast<std::size_t>(i * 3 % (i + 1))]);
      ASSERT_EQ(lastError(), 0);
      fillPlain(t, numbered("m", i), i % 7, "moved");
      Put(t.table);
      ASSERT_EQ(lastError(), 0);
    }
    if (i % 9 == 8) {
      GetByPointer(t.table, numbers[static_cast<std::size_t>(i - 4)]);
      if (lastError() == 0) {
        Delete(t.table);
        ASSERT_EQ(lastError(), 0);
      }
      runtime::errorState().clear();
    }
    if (i == 200) {
      Close(t.table);
      Open(t.table, 0x12);
      ASSERT_EQ(lastError(), 0);
    }
  }
  Close(t.table);

  TestTable& big = bigTable();
  Create(big.table);
  Open(big.table, 0x12);
  ASSERT_EQ(lastError(), 0);
  {
    TableDeclaration* tables[] = {&big.table};
    ASSERT_EQ(beginTransaction(2, tables), 0);
    for (int i = 0; i < 400; ++i) {
      fillBig(big, i);
      Add(big.table);
      ASSERT_EQ(lastError(), 0);
    }
    ASSERT_EQ(commitTransaction(), 0);
  }
  for (int i = 400; i < 550; ++i) {
    SetKey(big.keyBlocks[i % 2]);
    for (int n = 0; n < 30; ++n) Next(big.table);
    ASSERT_EQ(lastError(), 0);
    if (i % 3 == 0) {
      Delete(big.table);
    } else {
      fillBig(big, i);
      if (i % 3 == 1) {
        Put(big.table);
      } else {
        Add(big.table);
      }
    }
    ASSERT_EQ(lastError(), 0);
  }
  Close(big.table);
}

TEST_P(DifferentialBytes, WritesTheSameBytesAsBefore) {
  (this->*GetParam().run)();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(digest(), GetParam().expected);
}

// The workloads with two-file commits were recorded again once transaction
// ids stopped repeating: their markers hold the fixed id and the ids after
// it, and the control file keeps the last id issued in its header. Every
// other byte is as before.
INSTANTIATE_TEST_SUITE_P(
    Workloads, DifferentialBytes,
    ::testing::Values(Workload{"BulkTransaction", &DifferentialBytes::bulkTransaction,
                               "CONTROL.TCF 1536 6652769150865311882; "
                               "FOLDER.VDB 1792 7309791846120789556; "
                               "VELLIC.VDB 1039360 7662774443089008759"},
                      Workload{"SingleAdds", &DifferentialBytes::singleAdds,
                               "FOLDER.VDB 1536 14721796099843146529; "
                               "VELLIC.VDB 273664 15707062325299797841"},
                      Workload{"MixedChanges", &DifferentialBytes::mixedChanges,
                               "FOLDER.VDB 768 15827328631674861403; "
                               "VELLIC.VDB 673280 11559501117510740727"},
                      Workload{"Builds", &DifferentialBytes::builds,
                               "BIG.VDB 105728 8539456722635910976; "
                               "FOLDER.VDB 768 15827328631674861403; "
                               "VELLIC.VDB 228096 14723996829328145320"},
                      Workload{"TwoFileTransactions", &DifferentialBytes::twoFileTransactions,
                               "CONTROL.TCF 1536 16093125692495797058; "
                               "FOLDER.VDB 1536 3268560888960946172; "
                               "VELLIC.VDB 303360 4509430672292140231"},
                      Workload{"Rollbacks", &DifferentialBytes::rollbacks,
                               "CONTROL.TCF 1536 5670229911950211930; "
                               "FOLDER.VDB 1280 12021809146745108374; "
                               "VELLIC.VDB 162048 195988291700064595"},
                      Workload{"Reopenings", &DifferentialBytes::reopenings,
                               "FOLDER.VDB 1536 14721796099843146529; "
                               "VELLIC.VDB 397312 12373252578061592374"},
                      Workload{"ExclusiveFiles", &DifferentialBytes::exclusiveFiles,
                               "BIG.VDB 69632 4496698376090146458; "
                               "PLAIN.VDB 15360 16758302464196204950"}),
    [](const ::testing::TestParamInfo<Workload>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellico::store::testing
