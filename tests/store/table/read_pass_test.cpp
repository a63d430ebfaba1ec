// Reads in batches: a pass of reads shares one lock and header check per
// batch, ends its batch before anything but a plain read, and sees what
// another process committed between its batches, never half of it; reads
// outside a pass keep their lock per operation.
#include "store/read_pass.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "store/entry/read_batches.h"
#include "store/file/os_file.h"
#include "store/transaction_frame.h"
#include "tests/platform/manual_clock.h"
#include "tests/store/integrity/counting_file_system.h"
#include "tests/store/integrity/fault_file_system.h"
#include "tests/store/table/other_process.h"
#include "tests/store/table/table_fixture.h"

namespace vellico::store::testing {
namespace {

constexpr int kRecords = 600;

class ReadPasses : public TableTest {
 protected:
  void fill() {
    Create(t_->table);
    Open(t_->table, 0x42);
    for (int i = 0; i < kRecords; ++i) {
      fillPlain(*t_, numbered("n", 1000 + i), i);
      Add(t_->table);
      ASSERT_EQ(lastError(), 0);
    }
    Close(t_->table);
  }
  // Reads by the key from the start; `afterEach` runs after every record.
  std::vector<std::string> readAll(const std::function<void(int)>& afterEach = {}) {
    std::vector<std::string> names;
    SetKey(t_->keyBlocks[0]);
    for (Next(t_->table); lastError() == 0; Next(t_->table)) {
      names.push_back(plainName(*t_));
      if (afterEach) afterEach(static_cast<int>(names.size()));
    }
    return names;
  }

  TestTable* t_ = &plainTable("PASS", {{1}}, {0});
};

// Time moves only when something sleeps: the batches end by their count.
TEST_F(ReadPasses, APassTakesOneLockPerBatchAndReadsAloneOnePerRead) {
  vellico::testing::FaultFileSystem layer;
  vellico::testing::ScopedFileSystem installed(layer);
  vellico::testing::ManualClock clock;
  fill();
  Open(t_->table, 0x42);
  ASSERT_EQ(lastError(), 0);

  layer.resetCounts();
  EXPECT_EQ(readAll().size(), static_cast<std::size_t>(kRecords));
  const std::uint64_t alone = layer.counts().locks;
  EXPECT_GT(alone, static_cast<std::uint64_t>(kRecords));

  layer.resetCounts();
  {
    ReadPass pass(t_->table);
    EXPECT_EQ(readAll().size(), static_cast<std::size_t>(kRecords));
  }
  const std::uint64_t batched = layer.counts().locks;
  EXPECT_LE(batched, static_cast<std::uint64_t>(kRecords / 256 + 3)) << "alone: " << alone;
  EXPECT_EQ(layer.counts().locks, layer.counts().unlocks) << "the pass let go of its slot";
  Close(t_->table);
}

// A writer that waits for ever (or writers taking turns, so that one of
// them always waits) holds the intent byte all the time: readers let it go
// first only for a while, then read.
TEST_F(ReadPasses, ReadersLetAWaitingWriterGoFirstOnlyForAWhile) {
  fill();
  const int holder = ::open(path("PASS.VDB").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  struct flock intent {};
  intent.l_type = F_WRLCK;
  intent.l_whence = SEEK_SET;
  intent.l_start = static_cast<off_t>(kWriterIntent);
  intent.l_len = 1;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &intent), 0);
  vellico::testing::ManualClock clock;  // the lock wait would pass at once
  Open(t_->table, 0x42);
  ASSERT_EQ(lastError(), 0);
  EXPECT_EQ(readAll().size(), static_cast<std::size_t>(kRecords));
  EXPECT_EQ(lastError(), 33) << "read to the end, not given up";
  Close(t_->table);
  ::close(holder);
}

// Another process adds a record while passes read one after another: the
// waiting writer gets its turn between batches (readers let a waiting writer
// go first), and a later batch sees its record, never a half of it.
TEST_F(ReadPasses, AWriterGetsInBetweenBatchesAndItsCommitIsSeen) {
  fill();
  OtherProcess other([&](OtherProcess::Channel& channel) {
    channel.wait();
    Open(t_->table, 0x42);
    fillPlain(*t_, "zzz", 1);
    Add(t_->table);
    channel.report(lastError());
    Close(t_->table);
  });
  Open(t_->table, 0x42);
  ASSERT_EQ(lastError(), 0);
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  bool signalled = false;
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < bound) {
    ReadPass pass(t_->table);
    const std::vector<std::string> names = readAll([&](int read) {
      if (read == 10 && !signalled) {
        other.signal();
        signalled = true;
      }
    });
    ASSERT_GE(names.size(), static_cast<std::size_t>(kRecords));
    ASSERT_TRUE(std::is_sorted(names.begin(), names.end()));
    seen = names.size() == kRecords + 1u && names.back() == "zzz";
  }
  EXPECT_TRUE(seen) << "the writer never got in";
  EXPECT_EQ(other.next(), 0);
  Close(t_->table);
}

// A descriptor of its own on the data file: its locks meet the store's as
// another process's would.
class LockProbe {
 public:
  explicit LockProbe(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << path;
  }
  ~LockProbe() { ::close(fd_); }
  LockProbe(const LockProbe&) = delete;
  LockProbe& operator=(const LockProbe&) = delete;

  // Whether a writer could take the whole writer range now (taken and let go).
  bool writerCouldLock() { return tryLock(kLockBase, kWriterLockLength); }
  // Holds a range as another copy would, until let go.
  bool hold(std::uint64_t start, std::uint64_t length) { return set(F_WRLCK, start, length); }
  void letGo(std::uint64_t start, std::uint64_t length) { set(F_UNLCK, start, length); }
  // Whether another open file holds a lock on part of the range.
  bool heldElsewhere(std::uint64_t start, std::uint64_t length) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = static_cast<off_t>(start);
    probe.l_len = static_cast<off_t>(length);
    EXPECT_EQ(::fcntl(fd_, F_OFD_GETLK, &probe), 0);
    return probe.l_type != F_UNLCK;
  }

 private:
  bool set(short type, std::uint64_t start, std::uint64_t length) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(start);
    range.l_len = static_cast<off_t>(length);
    return ::fcntl(fd_, F_OFD_SETLK, &range) == 0;
  }
  bool tryLock(std::uint64_t start, std::uint64_t length) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(start);
    range.l_len = static_cast<off_t>(length);
    if (::fcntl(fd_, F_OFD_SETLK, &range) != 0) {
      EXPECT_TRUE(errno == EAGAIN || errno == EACCES) << errno;
      return false;
    }
    range.l_type = F_UNLCK;
    ::fcntl(fd_, F_OFD_SETLK, &range);
    return true;
  }
  int fd_;
};

// A reader waiting for its slot shows it on its wait byte; a writer about
// to take the range lets such a reader go first, without its intent, but
// only for a while: a reader that never comes (or stopped) cannot keep
// writers out.
TEST_F(ReadPasses, AWriterLetsAWaitingReaderGoFirstOnlyForAWhile) {
  fill();
  LockProbe reader(path("PASS.VDB"));
  ASSERT_TRUE(reader.hold(kReaderWaitBase + 7, 1));
  vellico::testing::ManualClock clock;
  Open(t_->table, 0x42);
  ASSERT_EQ(lastError(), 0);
  bool tookRange = false;
  bool heldIntent = false;
  clock.whileAsleep = [&] {
    tookRange = tookRange || !reader.writerCouldLock();
    heldIntent = heldIntent || reader.heldElsewhere(kWriterIntent, 1);
  };
  const std::int64_t before = clock.milliseconds();
  fillPlain(*t_, "waited", 1);
  Add(t_->table);
  EXPECT_EQ(lastError(), 0);
  EXPECT_GE(clock.milliseconds() - before, kReaderPrecedence);
  EXPECT_LT(clock.milliseconds() - before, kReaderPrecedence + 100);
  EXPECT_FALSE(tookRange) << "took the range while the reader waited";
  EXPECT_FALSE(heldIntent) << "kept its intent while the reader waited";

  // With no reader waiting, a write waits for nothing.
  reader.letGo(kReaderWaitBase + 7, 1);
  const int sleeps = clock.sleeps();
  fillPlain(*t_, "straight", 2);
  Add(t_->table);
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(clock.sleeps(), sleeps);
  Close(t_->table);
}

// A reader that meets a writer's range holds its wait byte until it has its
// slot, and reads only once the writer has let go.
TEST_F(ReadPasses, AReaderThatMeetsAWriterShowsItWaitsAndReadsAfterIt) {
  fill();
  LockProbe writer(path("PASS.VDB"));
  Open(t_->table, 0x42);
  ASSERT_EQ(lastError(), 0);
  ASSERT_TRUE(writer.hold(kLockBase, kWriterLockLength));
  vellico::testing::ManualClock clock;
  bool announced = false;
  bool readWhileHeld = false;
  clock.whileAsleep = [&] {
    if (announced) return;
    announced = writer.heldElsewhere(kReaderWaitBase, kReaderSlots);
    if (announced) writer.letGo(kLockBase, kWriterLockLength);
  };
  fillPlain(*t_, numbered("n", 1000 + 17), -1);
  GetByKey(t_->table, t_->keyBlocks[0]);
  readWhileHeld = !announced;
  EXPECT_EQ(lastError(), 0);
  EXPECT_EQ(plainCode(*t_), 17);
  EXPECT_TRUE(announced) << "the reader never showed that it waited";
  EXPECT_FALSE(readWhileHeld);
  EXPECT_FALSE(writer.heldElsewhere(kReaderWaitBase, kReaderSlots)) << "its wait byte stayed";
  Close(t_->table);
}

// Two writers committing one add after another leave the range free only
// for moments; a reader reading one record at a time still gets its turns
// while they write, reads whole records, and no write is lost.
TEST_F(ReadPasses, ReadersGetTheirTurnsBetweenWritersTakingTurns) {
  fill();
  const auto writer = [&](const char* prefix) {
    return [this, prefix](OtherProcess::Channel& channel) {
      channel.wait();
      Open(t_->table, 0x42);
      std::int32_t added = 0;
      while (!std::filesystem::exists(path("STOP"))) {
        fillPlain(*t_, numbered(prefix, added), 5000 + added);
        Add(t_->table);
        if (lastError() != 0) break;
        ++added;
      }
      channel.report(lastError() == 0 ? added : -lastError());
      Close(t_->table);
    };
  };
  OtherProcess first(writer("a"));
  OtherProcess second(writer("b"));
  // However the test ends, the writers stop before they are waited for.
  struct StopAtEnd {
    std::string file;
    ~StopAtEnd() { std::ofstream stop(file); }
  } stopAtEnd{path("STOP")};
  Open(t_->table, 0x42);
  ASSERT_EQ(lastError(), 0);
  first.signal();
  second.signal();
  constexpr int kReads = 300;
  constexpr std::int32_t kAddsMeanwhile = 10;
  // The reads count once the writers are under way, and go on until the
  // writers have added a few records meanwhile. Each wait has its own
  // minute: a busy machine is slow, not wrong.
  const auto started = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (Records(t_->table) <= kRecords && std::chrono::steady_clock::now() < started) {
    // Not a spin: on two cores it would hold back the writers it waits for.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::int32_t atStart = Records(t_->table);
  ASSERT_GT(atStart, kRecords) << "the writers never got under way";
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int reads = 0;
  std::int32_t records = atStart;
  while ((reads < kReads || records < atStart + kAddsMeanwhile) &&
         std::chrono::steady_clock::now() < bound) {
    const int n = reads % kRecords;
    fillPlain(*t_, numbered("n", 1000 + n), -1);
    GetByKey(t_->table, t_->keyBlocks[0]);
    ASSERT_EQ(lastError(), 0);
    ASSERT_EQ(plainName(*t_), numbered("n", 1000 + n));
    ASSERT_EQ(plainCode(*t_), n);
    ++reads;
    records = Records(t_->table);
  }
  { std::ofstream stop(path("STOP")); }
  const std::int32_t a = first.next();
  const std::int32_t b = second.next();
  EXPECT_GE(reads, kReads) << "the reader starved";
  EXPECT_GE(records, atStart + kAddsMeanwhile) << "the writers did not write meanwhile";
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(Records(t_->table), kRecords + a + b);
  Close(t_->table);
}

// Passes every call on to the layer in use and keeps the length of each
// lock of the writer's and readers' area: 1 for a reader slot, the whole
// range for a writer.
class LockLengths : public platform::FileSystem {
 public:
  LockLengths() : inner_(platform::FileSystem::current()) {}
  std::unique_ptr<platform::File> open(const std::string& path, std::uint32_t mode,
                                       platform::FileError* error) override {
    auto file = inner_.open(path, mode, error);
    if (!file) return nullptr;
    return std::make_unique<Recorded>(std::move(file), lengths_);
  }
  platform::FileError remove(const std::string& path) override { return inner_.remove(path); }
  platform::FileError rename(const std::string& from, const std::string& to) override {
    return inner_.rename(from, to);
  }
  bool exists(const std::string& path) override { return inner_.exists(path); }

  std::vector<std::uint64_t>& lengths() { return lengths_; }

 private:
  class Recorded : public platform::File {
   public:
    Recorded(std::unique_ptr<platform::File> inner, std::vector<std::uint64_t>& lengths)
        : inner_(std::move(inner)), lengths_(lengths) {}
    platform::IoResult read(std::uint64_t offset, void* buffer, std::size_t length) override {
      return inner_->read(offset, buffer, length);
    }
    platform::IoResult write(std::uint64_t offset, const void* buffer,
                             std::size_t length) override {
      return inner_->write(offset, buffer, length);
    }
    platform::FileError flush() override { return inner_->flush(); }
    platform::FileError truncate(std::uint64_t size) override { return inner_->truncate(size); }
    std::int64_t size(platform::FileError* error) override { return inner_->size(error); }
    platform::FileError lock(std::uint64_t offset, std::uint64_t length, bool wait) override {
      if (offset >= kLockBase && offset < kLockBase + kWriterLockLength) lengths_.push_back(length);
      return inner_->lock(offset, length, wait);
    }
    platform::FileError unlock(std::uint64_t offset, std::uint64_t length) override {
      return inner_->unlock(offset, length);
    }
    bool lockedElsewhere(std::uint64_t offset, std::uint64_t length) override {
      return inner_->lockedElsewhere(offset, length);
    }
    bool isNamed(const std::string& path) override { return inner_->isNamed(path); }

   private:
    std::unique_ptr<platform::File> inner_;
    std::vector<std::uint64_t>& lengths_;
  };

  platform::FileSystem& inner_;
  std::vector<std::uint64_t> lengths_;
};

class ReadPassTest : public TableTest {
 protected:
  static constexpr int kTableRecords = 1000;

  void SetUp() override {
    TableTest::SetUp();
    t_ = &plainTable("PASS", {{1}}, {0});
    Create(t_->table);
    Open(t_->table, 0x42);
    TableDeclaration* const filled[] = {&t_->table};
    ASSERT_EQ(beginTransaction(1, filled), 0);
    for (int i = 0; i < kTableRecords; ++i) {
      fillPlain(*t_, numbered("R", 10000 + i), i);
      Add(t_->table);
      numbers_.push_back(Pointer(t_->table));
    }
    ASSERT_EQ(commitTransaction(), 0);
  }

  TestTable* t_ = nullptr;
  std::vector<std::int32_t> numbers_;
};

struct PassCase {
  const char* name;
  // Reads every record once; returns the sum of their codes, or -1.
  std::function<long(TestTable&, const std::vector<std::int32_t>&)> read;
};

long sumByNext(TestTable& t, bool byKey) {
  if (byKey) {
    SetKey(t.keyBlocks[0]);
  } else {
    SetFile(t.table);
  }
  long sum = 0;
  for (;;) {
    Next(t.table);
    if (lastError() == 33) return sum;
    if (lastError() != 0) return -1;
    sum += plainCode(t);
  }
}

const PassCase kPassCases[] = {
    {"NextInRecordOrder", [](TestTable& t, auto&) { return sumByNext(t, false); }},
    {"NextInKeyOrder", [](TestTable& t, auto&) { return sumByNext(t, true); }},
    {"GetByPointer",
     [](TestTable& t, const std::vector<std::int32_t>& numbers) {
       long sum = 0;
       for (std::int32_t number : numbers) {
         GetByPointer(t.table, number);
         if (lastError() != 0) return -1L;
         sum += plainCode(t);
       }
       return sum;
     }},
    {"GetByKey",
     [](TestTable& t, const std::vector<std::int32_t>& numbers) {
       long sum = 0;
       for (std::size_t i = 0; i < numbers.size(); ++i) {
         fillPlain(t, numbered("R", 10000 + static_cast<long>(i)), -1);
         GetByKey(t.table, t.keyBlocks[0]);
         if (lastError() != 0) return -1L;
         sum += plainCode(t);
       }
       return sum;
     }},
};

TEST_F(ReadPassTest, APassLocksAndChecksTheHeaderOncePerBatchAndReadsTheSame) {
  const long expected = long{kTableRecords} * (kTableRecords - 1) / 2;
  vellico::testing::ManualClock clock;  // no batch ends by time
  vellico::testing::CountingFileSystem counting;
  vellico::testing::ScopedFileSystem installed(counting);
  Close(t_->table);  // opened again through the counting layer
  Open(t_->table, 0x42);
  ASSERT_EQ(lastError(), 0);
  for (const PassCase& c : kPassCases) {
    SCOPED_TRACE(c.name);
    counting.resetCounts();

    // One at a time: a lock, an unlock and a header read per read.
    EXPECT_EQ(c.read(*t_, numbers_), expected);
    EXPECT_GE(counting.counts().locks, std::uint64_t{kTableRecords});
    EXPECT_GE(counting.counts().unlocks, std::uint64_t{kTableRecords});
    EXPECT_GE(counting.counts().reads, std::uint64_t{kTableRecords});

    counting.resetCounts();
    {
      const ReadPass pass(t_->table);
      EXPECT_EQ(c.read(*t_, numbers_), expected);
    }
    const std::uint64_t batches = kTableRecords / kReadsPerBatch + 2;
    EXPECT_LE(counting.counts().locks, batches);
    EXPECT_EQ(counting.counts().unlocks, counting.counts().locks);
    // Header reads, and the pages the first batch loads.
    EXPECT_LE(counting.counts().reads, batches + 40);
  }
  Close(t_->table);
}

TEST_F(ReadPassTest, ABatchEndsAfterItsReadsItsTimeAnyOtherCallAndThePass) {
  vellico::testing::ManualClock clock;
  LockProbe probe(path("PASS.VDB"));
  TestTable& other = plainTable("OTHER");
  Create(other.table);
  Open(other.table, 0x42);
  struct EndCase {
    const char* name;
    std::function<void()> endsIt;
  };
  const EndCase cases[] = {
      {"its reads",
       [&] {
         // SetFile and Next were its first two.
         for (int i = 2; i < kReadsPerBatch; ++i) Next(t_->table);
       }},
      {"its time",
       [&] {
         clock.sleep(kBatchMilliseconds);
         Next(t_->table);
       }},
      {"a write",
       [&] {
         fillPlain(*t_, "ADDED", 0);
         Add(t_->table);
         ASSERT_EQ(lastError(), 0);
       }},
      {"a read of another file", [&] { SetFile(other.table); }},
      {"a table lock",
       [&] {
         Lock(t_->table);
         Unlock(t_->table);
       }},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadPass pass(t_->table);
    SetFile(t_->table);
    Next(t_->table);
    ASSERT_EQ(lastError(), 0);
    EXPECT_FALSE(probe.writerCouldLock()) << "the batch holds its reader slot";
    c.endsIt();
    EXPECT_TRUE(probe.writerCouldLock());
  }
  {
    const ReadPass pass(t_->table);
    {
      const ReadPass inner(t_->table);
      SetFile(t_->table);
      Next(t_->table);
    }
    EXPECT_FALSE(probe.writerCouldLock()) << "the outer pass goes on";
  }
  EXPECT_TRUE(probe.writerCouldLock()) << "the pass's end ends its batch";

  // Without a pass nothing is held between reads.
  SetFile(t_->table);
  Next(t_->table);
  EXPECT_TRUE(probe.writerCouldLock());
}

// Two processes: a batch in progress holds out a writer but no reader, and
// the next batch sees what the writer committed between them.
TEST_F(ReadPassTest, ABatchHoldsOutWritersNotReadersAndTheNextOneSeesTheirCommit) {
  TestTable& theirs = plainTable("PASS", {{1}}, {0});
  Close(t_->table);
  const std::int32_t last = numbers_.back();
  OtherProcess other([&](OtherProcess::Channel& channel) {
    Open(theirs.table, 0x42);  // a writer's step: before the test's batch
    channel.report(lastError());
    channel.wait();                    // the test's batch is under way
    GetByPointer(theirs.table, last);  // a reader gets in
    channel.report(lastError() == 0 ? plainCode(theirs) : -lastError());
    channel.wait();  // the test's first batch has ended
    fillPlain(theirs, "CHANGED", -7);
    Put(theirs.table);
    const int put = lastError();
    // Reported once closed: the close may write too, and this test's lock
    // waits pass at once on its manual clock.
    Close(theirs.table);
    channel.report(put);
  });
  ASSERT_EQ(other.next(), 0);
  // Installed after the fork: the other process waits for locks in real time.
  vellico::testing::ManualClock clock;  // the first batch ends by its count
  Open(t_->table, 0x42);
  LockProbe probe(path("PASS.VDB"));
  const ReadPass pass(t_->table);
  SetFile(t_->table);
  Next(t_->table);
  ASSERT_EQ(lastError(), 0);
  other.signal();
  EXPECT_EQ(other.next(), kTableRecords - 1);
  EXPECT_FALSE(probe.writerCouldLock());

  // SetFile and this many Nexts make the batch.
  int read = 1;
  for (; read < kReadsPerBatch - 1; ++read) Next(t_->table);
  ASSERT_EQ(lastError(), 0);
  other.signal();
  ASSERT_EQ(other.next(), 0);  // their Put committed, their file closed
  std::int32_t lastCode = 0;
  for (;;) {
    Next(t_->table);
    if (lastError() != 0) break;
    ++read;
    lastCode = plainCode(*t_);
  }
  EXPECT_EQ(lastError(), 33);
  EXPECT_EQ(read, kTableRecords);
  EXPECT_EQ(lastCode, -7);
}

// Another process adds records two at a time in transactions; every pass
// reads an even count, never fewer than the pass before, and the last one
// reads them all. The reader's own opening writes between its passes, on
// what the other committed (the whole-file check at the end would find a
// write made on a stale copy).
TEST_F(ReadPassTest, PassesNeverSeeHalfACommitAndWritesBetweenThemLoseNothing) {
  TestTable& theirs = plainTable("PASS", {{1}}, {0});
  Close(t_->table);
  constexpr int kPairs = 150;
  constexpr int kOwnAdds = 10;
  OtherProcess other([&](OtherProcess::Channel& channel) {
    Open(theirs.table, 0x42);
    TableDeclaration* const tables[] = {&theirs.table};
    for (int i = 0; i < kPairs; ++i) {
      if (beginTransaction(30, tables) != 0) channel.report(-1);
      for (int j = 0; j < 2; ++j) {
        fillPlain(theirs, numbered("T", 2 * i + j), 1);
        Add(theirs.table);
      }
      if (commitTransaction() != 0) channel.report(-2);
    }
    channel.report(0);
    Close(theirs.table);
  });
  Open(t_->table, 0x42);
  int previous = 0;
  int passes = 0;
  int ownAdds = 0;
  const int everything = kTableRecords + 2 * kPairs;
  // Bounded by count, not time: the other process ends after its adds.
  for (; passes < 20000; ++passes) {
    int count = 0;
    {
      const ReadPass pass(t_->table);
      SetFile(t_->table);
      for (;;) {
        Next(t_->table);
        if (lastError() != 0) break;
        if (plainName(*t_)[0] != 'O') ++count;  // not one of its own
      }
      ASSERT_EQ(lastError(), 33);
    }
    ASSERT_EQ(count % 2, 0) << "pass " << passes;
    ASSERT_GE(count, previous);
    previous = count;
    if (ownAdds < kOwnAdds) {
      fillPlain(*t_, numbered("O", ownAdds++), 0);
      Add(t_->table);
      ASSERT_EQ(lastError(), 0);
    }
    if (count == everything && ownAdds == kOwnAdds) break;
  }
  EXPECT_EQ(other.next(), 0);
  EXPECT_EQ(previous, everything);
  EXPECT_EQ(Records(t_->table), everything + kOwnAdds);
}

// A read-write opening reads under a reader slot, one read at a time and in
// a pass alike, so that two copies reading at once do not exclude each
// other; its writes take the whole writer range.
TEST_F(ReadPassTest, AReadWriteOpeningReadsUnderAReaderSlotAndWritesUnderTheRange) {
  LockLengths layer;
  vellico::testing::ScopedFileSystem installed(layer);
  Close(t_->table);
  Open(t_->table, 0x42);
  ASSERT_EQ(lastError(), 0);
  const auto locksOf = [&](const std::function<void()>& work) {
    layer.lengths().clear();
    work();
    return layer.lengths();
  };
  const std::vector<std::uint64_t> reader{1};
  EXPECT_EQ(locksOf([&] { GetByPointer(t_->table, numbers_[3]); }), reader);
  fillPlain(*t_, "WRITTEN", 1);
  EXPECT_EQ(locksOf([&] { Put(t_->table); }), std::vector<std::uint64_t>{kWriterLockLength});
  EXPECT_EQ(locksOf([&] { GetByPointer(t_->table, numbers_[4]); }), reader)
      << "the write leaves reader mode behind it";
  EXPECT_EQ(locksOf([&] {
              const ReadPass pass(t_->table);
              GetByPointer(t_->table, numbers_[5]);
              GetByPointer(t_->table, numbers_[6]);
            }),
            reader);
  Close(t_->table);
}

}  // namespace
}  // namespace vellico::store::testing
