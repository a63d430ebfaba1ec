// Two real processes on one data file: this test and the peer program,
// stepped in a fixed order. Operations that must wait for the other process
// run on a thread of this process, so the test can see that they wait and
// then let them go; a thread still blocked when its test gives up is released
// by ending the peer.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <random>
#include <thread>

#include "store/file/commit_log.h"
#include "store/file/os_file.h"
#include "store/file/transaction.h"
#include "store/integrity/integrity_check.h"
#include "store/page/cursor.h"
#include "tests/store/integrity/child_process.h"
#include "tests/store/integrity/fault_file_system.h"
#include "tests/store/integrity/store_session.h"
#include "tests/support/temp_folder.h"

namespace vellico::testing {
namespace {

using store::StoreFile;

const std::string kPeer = VELLICO_STORE_PEER;
// How long a blocked operation is given to show that it waits; the outcome
// does not depend on it.
constexpr auto kWaitingShows = std::chrono::milliseconds(200);
constexpr auto kPatience = std::chrono::seconds(20);

std::unique_ptr<ChildProcess> startPeer() {
  std::string error;
  auto peer = ChildProcess::start(kPeer, {}, &error);
  EXPECT_NE(peer, nullptr) << error;
  return peer;
}

std::string hex(std::uint32_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", mode);
  return text;
}

void createWith(const std::string& path, const std::vector<std::string>& keys) {
  auto file = openStore(path, kCreateMode);
  ASSERT_NE(file, nullptr);
  file->beginWriting();
  for (const auto& key : keys) put(*file, bytes(key), bytes("v-" + key));
  ASSERT_EQ(file->close(), 0);
}

std::string dataOf(StoreFile& file, const std::string& key) {
  const store::RecordNode* record = store::BTree(file).find(bytes(key));
  return record ? std::string(record->data().begin(), record->data().end()) : "<none>";
}

// An operation of this process run on its own thread. If it is still
// waiting for `peer` when the test ends, the peer is killed so that its
// locks go and the thread can end.
class Background {
 public:
  Background(ChildProcess& peer, std::function<std::string()> work)
      : Background(std::vector<ChildProcess*>{&peer}, std::move(work)) {}
  Background(std::vector<ChildProcess*> peers, std::function<std::string()> work)
      : peers_(std::move(peers)), result_(std::async(std::launch::async, std::move(work))) {}
  ~Background() {
    if (!result_.valid() || finished()) return;
    for (ChildProcess* peer : peers_) peer->kill(SIGKILL);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  bool finished() { return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
  // The result, or "<still waiting>" when it did not finish in time.
  std::string result() {
    if (result_.wait_for(kPatience) != std::future_status::ready) return "<still waiting>";
    return result_.get();
  }

 private:
  std::vector<ChildProcess*> peers_;
  std::future<std::string> result_;
};

TEST(StoreProcesses, CommitOfOneIsSeenByTheOthersNextOperation) {
  TempFolder folder;
  const std::string path = folder.file("SHARED.VDB");
  createWith(path, {"k1", "k2", "k3", "k4", "k5", "k6"});

  auto peer = startPeer();
  ASSERT_NE(peer, nullptr);
  ASSERT_EQ(peer->ask("store-open " + path + " 42"), "ok");
  ASSERT_EQ(peer->ask("begin"), "ok");

  auto mine = openStore(path, kSharedMode);
  ASSERT_NE(mine, nullptr);
  mine->beginWriting();
  store::Cursor onRemoved;
  store::Cursor onKept;
  onRemoved.init(*mine);
  onKept.init(*mine);
  onRemoved.setPosition(store::RecordNode::make(bytes("k3"), {}), false);
  onKept.setPosition(store::RecordNode::make(bytes("k5"), {}), false);
  ASSERT_NE(onRemoved.current(), nullptr);
  ASSERT_NE(onKept.current(), nullptr);
  ASSERT_EQ(mine->endOperation(), 0);

  EXPECT_EQ(peer->ask("put k45 new"), "ok");
  EXPECT_EQ(peer->ask("del k3"), "ok");
  EXPECT_EQ(peer->ask("commit"), "ok");

  // This process's next operation sees the commit; the cursors find their
  // positions again by key.
  EXPECT_EQ(dataOf(*mine, "k45"), "new");
  EXPECT_EQ(onRemoved.current(), nullptr);
  const store::RecordNode* kept = onKept.current();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::string(kept->key().begin(), kept->key().end()), "k5");
  EXPECT_EQ(contentOf(*mine).size(), 6u);
  mine->endOperation();

  // And the other way round.
  put(*mine, bytes("k7"), bytes("mine"));
  ASSERT_EQ(mine->endOperation(), 0);
  EXPECT_EQ(peer->ask("get k7"), "ok mine");
  EXPECT_EQ(peer->ask("count"), "ok 7");
  EXPECT_EQ(peer->ask("commit"), "ok");
  mine->close();
}

TEST(StoreProcesses, WriterExcludesReadersAndWritersUntilItCommits) {
  TempFolder folder;
  const std::string path = folder.file("SHARED.VDB");
  createWith(path, {"a"});
  auto peer = startPeer();
  ASSERT_NE(peer, nullptr);
  ASSERT_EQ(peer->ask("store-open " + path + " 42"), "ok");
  ASSERT_EQ(peer->ask("begin"), "ok");
  ASSERT_EQ(peer->ask("put w1 one"), "ok");  // the writer range is held from here

  // The locks themselves: every reader slot and the writer range are taken.
  namespace OpenMode = platform::OpenMode;
  platform::FileError error = platform::FileError::kNone;
  auto probe =
      platform::FileSystem::current().open(path, OpenMode::kRead | OpenMode::kDenyNone, &error);
  ASSERT_NE(probe, nullptr);
  for (const std::uint64_t slot : {0u, 500u, 1022u}) {
    EXPECT_EQ(probe->lock(store::kLockBase + slot, 1, false), platform::FileError::kLockViolation);
  }
  EXPECT_EQ(probe->lock(store::kLockBase, store::kWriterLockLength, false),
            platform::FileError::kLockViolation);
  probe.reset();

  Background reader(*peer, [&] {
    auto file = openStore(path, kSharedReadMode);
    if (!file) return std::string("<open failed>");
    const std::string seen = dataOf(*file, "w1");
    file->close();
    return seen;
  });
  std::this_thread::sleep_for(kWaitingShows);
  EXPECT_FALSE(reader.finished()) << "a reader ran while a writer held the file";
  EXPECT_EQ(peer->ask("commit"), "ok");
  EXPECT_EQ(reader.result(), "one") << "the reader sees the commit it waited for";

  ASSERT_EQ(peer->ask("put w2 two"), "ok");
  Background writer(*peer, [&] {
    auto file = openStore(path, kSharedMode);
    if (!file) return std::string("<open failed>");
    file->beginWriting();
    put(*file, bytes("w3"), bytes("three"));
    const int error = file->endOperation();
    const std::string seen = dataOf(*file, "w2");
    file->close();
    return std::to_string(error) + " " + seen;
  });
  std::this_thread::sleep_for(kWaitingShows);
  EXPECT_FALSE(writer.finished()) << "two writers ran at once";
  EXPECT_EQ(peer->ask("commit"), "ok");
  EXPECT_EQ(writer.result(), "0 two");
  EXPECT_EQ(peer->ask("get w3"), "ok three");
  EXPECT_EQ(peer->ask("commit"), "ok");
}

TEST(StoreProcesses, ReadersShareAndKeepWritersOut) {
  TempFolder folder;
  const std::string path = folder.file("SHARED.VDB");
  createWith(path, {"r"});
  auto peer = startPeer();
  ASSERT_NE(peer, nullptr);
  ASSERT_EQ(peer->ask("store-open " + path + " 40"), "ok");
  ASSERT_EQ(peer->ask("touch"), "ok");  // holds its reader slot

  Background reader(*peer, [&] {
    auto file = openStore(path, kSharedReadMode);
    if (!file) return std::string("<open failed>");
    const std::string seen = dataOf(*file, "r");
    file->close();
    return seen;
  });
  EXPECT_EQ(reader.result(), "v-r");

  Background writer(*peer, [&] {
    auto file = openStore(path, kSharedMode);
    if (!file) return std::string("<open failed>");
    file->beginWriting();
    put(*file, bytes("w"), bytes("x"));
    const int error = file->close();
    return std::to_string(error);
  });
  std::this_thread::sleep_for(kWaitingShows);
  EXPECT_FALSE(writer.finished()) << "a writer ran while a reader held its slot";
  EXPECT_EQ(peer->ask("commit"), "ok");
  EXPECT_EQ(writer.result(), "0");
  EXPECT_EQ(peer->ask("get w"), "ok x");
}

// Two reader processes at once, and a writer that waits for both.
TEST(StoreProcesses, TwoReaderProcessesShareAndBothKeepAWriterOut) {
  TempFolder folder;
  const std::string path = folder.file("SHARED.VDB");
  createWith(path, {"x"});
  auto first = startPeer();
  auto second = startPeer();
  ASSERT_TRUE(first && second);
  for (ChildProcess* reader : {first.get(), second.get()}) {
    ASSERT_EQ(reader->ask("store-open " + path + " 40"), "ok");
    EXPECT_EQ(reader->ask("get x"), "ok v-x") << "a reader waited for another reader";
  }
  Background writer({first.get(), second.get()}, [&] {
    auto file = openStore(path, kSharedMode);
    if (!file) return std::string("<open failed>");
    file->beginWriting();
    put(*file, bytes("y"), bytes("z"));
    return std::to_string(file->close());
  });
  std::this_thread::sleep_for(kWaitingShows);
  EXPECT_FALSE(writer.finished());
  EXPECT_EQ(first->ask("commit"), "ok");
  std::this_thread::sleep_for(kWaitingShows);
  EXPECT_FALSE(writer.finished()) << "the writer ran while the second reader held its slot";
  EXPECT_EQ(second->ask("commit"), "ok");
  EXPECT_EQ(writer.result(), "0");
  EXPECT_EQ(first->ask("get y"), "ok z");
  EXPECT_EQ(first->ask("commit"), "ok");
}

TEST(StoreProcesses, ReaderSlotCollisionMovesOnInsideTheWriterRange) {
  struct Case {
    std::uint32_t slot;
    std::uint32_t movedTo;
  };
  const Case cases[] = {{7, 8}, {1022, 0}};
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string path = folder.file("SHARED.VDB");
    createWith(path, {"s"});
    auto peer = startPeer();
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(peer->ask("store-open " + path + " 40 " + std::to_string(c.slot)), "ok");
    ASSERT_EQ(peer->ask("touch"), "ok");
    ASSERT_EQ(peer->ask("slot"), "ok " + std::to_string(c.slot));

    Background reader(*peer, [&] {
      StoreFile file(c.slot);
      if (file.open(path, kSharedReadMode) != 0) return std::string("<open failed>");
      const std::string seen = dataOf(file, "s");
      const std::uint32_t slot = file.osFile().readerSlot();
      file.close();
      return seen + " " + std::to_string(slot);
    });
    EXPECT_EQ(reader.result(), "v-s " + std::to_string(c.movedTo)) << "slot " << c.slot;
    EXPECT_EQ(peer->ask("commit"), "ok");
  }
}

TEST(StoreProcesses, SharingModesRefuseWhatTheyDeny) {
  struct Case {
    std::uint32_t peerMode;
    std::uint32_t myMode;
    int expected;
  };
  const Case cases[] = {
      {0x42, 0x42, 0}, {0x42, 0x40, 0}, {0x40, 0x40, 0}, {0x12, 0x42, 5},  {0x42, 0x12, 5},
      {0x22, 0x40, 5}, {0x20, 0x20, 5}, {0x30, 0x42, 5}, {0x42, 0x142, 5},
  };
  TempFolder folder;
  const std::string path = folder.file("SHARED.VDB");
  createWith(path, {"m"});
  for (const auto& c : cases) {
    auto peer = startPeer();
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(peer->ask("store-open " + path + " " + hex(c.peerMode)), "ok");
    StoreFile mine;
    EXPECT_EQ(mine.open(path, c.myMode), c.expected)
        << "peer " << hex(c.peerMode) << ", mine " << hex(c.myMode);
    mine.close();
    EXPECT_EQ(peer->ask("store-close"), "ok");
  }
}

// Each commit of the series adds four records, so a file holding a number
// of series records that is not a multiple of four shows a torn commit.
TEST(StoreProcesses, WriterKilledAtRandomPointsLeavesWholeCommits) {
  TempFolder folder;
  const std::string path = folder.file("SERIES.VDB");
  createWith(path, {});
  std::mt19937 random(424242);
  long stored = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto peer = startPeer();
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(peer->ask("store-open " + path + " 42"), "ok");
    ASSERT_EQ(peer->ask("begin"), "ok");
    ASSERT_TRUE(peer->send("series " + std::to_string(stored) + " 4000 4"));
    long acknowledged = stored;
    const int commitsToSee = std::uniform_int_distribution<int>(1, 60)(random);
    std::string line;
    for (int i = 0; i < commitsToSee && peer->receive(line); ++i) {
      if (line == "ok done") break;
      acknowledged = std::stol(line.substr(3));
    }
    peer->kill(SIGKILL);
    EXPECT_EQ(peer->wait(), 128 + SIGKILL);

    // A reader meeting what the killed writer left reads it and writes nothing.
    const auto diskBytes = [&] {
      std::ifstream in(path, std::ios::binary);
      return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const Bytes left = diskBytes();
    int error = 0;
    const Content content = readContent(path, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(diskBytes(), left) << "a reader changed the file";
    const long count = static_cast<long>(content.size());
    EXPECT_GE(count, acknowledged) << "a commit the writer finished was lost";
    EXPECT_EQ(count % 4, 0) << "a commit was torn";
    long expected = 0;
    for (const auto& [key, data] : content) {
      char name[32];
      std::snprintf(name, sizeof name, "s%07ld", expected++);
      ASSERT_EQ(text(key), name);
    }
    // The next writer finishes or drops what the killed one left pending.
    auto writer = openStore(path, kSharedMode);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(contentOf(*writer), content);
    writer->close();
    const store::IntegrityReport report = store::checkIntegrity(path);
    ASSERT_TRUE(report.ok()) << report.describe();
    stored = count;
  }
  EXPECT_GT(stored, 0);
}

// Leaves two files of a transaction with their logs pending, the id still in
// the control file, as a crash right after both first phases does. Built in
// memory and then written out, under the same absolute names.
void writePendingTransaction(const std::string& data, const std::string& other,
                             const std::string& control) {
  std::map<std::string, Bytes> images;
  for (std::uint64_t at = 1; images.empty() && at < 400; ++at) {
    FaultFileSystem fs;
    ScopedFileSystem installed(fs);
    createWith(data, {"d1", "d2"});
    createWith(other, {"o1"});
    {
      store::Transaction transaction;
      transaction.setControlFileName(control);
      auto a = openStore(data, kSharedMode);
      auto b = openStore(other, kSharedMode);
      for (StoreFile* file : {a.get(), b.get()}) {
        file->beginWriting();
        transaction.addFile(*file);
      }
      put(*a, bytes("d3"), bytes("new"));
      put(*b, bytes("o2"), bytes("new"));
      fs.arm({FaultKind::kCrash, FaultTarget::kWritesAndFlushes, at});
      transaction.commit();
      a->close();
      b->close();
    }
    fs.restart([](std::size_t, const PendingWrite&) { return WriteFate::kApplied; });
    if (store::checkIntegrityOfImage(fs.content(data)).logPending &&
        store::checkIntegrityOfImage(fs.content(other)).logPending) {
      for (const auto& name : {data, other, control}) images[name] = fs.content(name);
    }
  }
  ASSERT_FALSE(images.empty());
  for (const auto& [name, image] : images) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }
}

TEST(StoreProcesses, ControlFileHeldByAnotherProcessIsWaitedForThenRead) {
  TempFolder folder;
  const std::string data = folder.file("DATA.VDB");
  const std::string other = folder.file("OTHER.VDB");
  const std::string control = folder.file("CONTROL.TCF");
  writePendingTransaction(data, other, control);

  auto peer = startPeer();
  ASSERT_NE(peer, nullptr);
  ASSERT_EQ(peer->ask("open " + control + " 112"), "ok");  // held as a commit holds it

  const auto previousWait = store::CommitLog::controlFileWait();
  store::CommitLog::setControlFileWait(std::chrono::seconds(20));
  Background reader(*peer, [&] {
    int error = 0;
    const Content content = readContent(data, &error);
    return std::to_string(error) + " " + std::to_string(content.size());
  });
  std::this_thread::sleep_for(kWaitingShows);
  EXPECT_FALSE(reader.finished()) << "the marker check did not wait for the control file";
  EXPECT_EQ(peer->ask("close"), "ok");
  // The id is still in the control file: the logs are abandoned.
  EXPECT_EQ(reader.result(), "0 2");
  store::CommitLog::setControlFileWait(previousWait);

  for (const auto& name : {data, other}) {
    auto writer = openStore(name, kSharedMode);
    ASSERT_NE(writer, nullptr);
    writer->close();
    const store::IntegrityReport report = store::checkIntegrity(name);
    EXPECT_TRUE(report.ok()) << name << ": " << report.describe();
  }
  EXPECT_EQ(readContent(other).size(), 1u);
}

// Two-file commits on the files `first` and `second`, each adding one key to
// both, as fast as they come until `until`; runs in a forked copy. A commit
// refused because another copy holds the control file (5) changes nothing,
// and so does an open that waited too long for it to decide a pending log.
// Commits pairs until `wanted` of them went through (then exits 0) or
// `until` has passed (then exits 4).
[[noreturn]] void commitPairsUntil(const std::string& first, const std::string& second,
                                   const std::string& control, const std::string& tag,
                                   std::chrono::steady_clock::time_point until, long wanted) {
  store::Transaction transaction;
  transaction.setControlFileName(control);
  std::unique_ptr<StoreFile> a, b;
  while (!a) a = openStore(first, kSharedMode);
  while (!b) b = openStore(second, kSharedMode);
  long committed = 0;
  for (long i = 0; committed < wanted; ++i) {
    if (std::chrono::steady_clock::now() >= until) ::_exit(4);
    for (StoreFile* file : {a.get(), b.get()}) {
      file->beginWriting();
      transaction.addFile(*file);
    }
    const Bytes key = bytes(tag + std::to_string(i));
    put(*a, key, key);
    put(*b, key, key);
    const int error = transaction.commit();
    a->endOperation();
    b->endOperation();
    if (error != 0 && error != 5) ::_exit(3);
    committed += error == 0;
  }
  a->close();
  b->close();
  ::_exit(0);
}

// The standard file layer, but the process kills itself (SIGKILL) at the
// given write or flush, before it happens.
class DyingFileSystem : public platform::FileSystem {
 public:
  explicit DyingFileSystem(int dieAt) : inner_(platform::FileSystem::current()), left_(dieAt) {}
  std::unique_ptr<platform::File> open(const std::string& path, std::uint32_t mode,
                                       platform::FileError* error) override {
    auto file = inner_.open(path, mode, error);
    if (!file) return nullptr;
    return std::make_unique<Dying>(std::move(file), left_);
  }
  platform::FileError remove(const std::string& path) override { return inner_.remove(path); }
  platform::FileError rename(const std::string& from, const std::string& to) override {
    return inner_.rename(from, to);
  }
  bool exists(const std::string& path) override { return inner_.exists(path); }

 private:
  class Dying : public platform::File {
   public:
    Dying(std::unique_ptr<platform::File> inner, int& left)
        : inner_(std::move(inner)), left_(left) {}
    platform::IoResult read(std::uint64_t offset, void* buffer, std::size_t length) override {
      return inner_->read(offset, buffer, length);
    }
    platform::IoResult write(std::uint64_t offset, const void* buffer,
                             std::size_t length) override {
      step();
      return inner_->write(offset, buffer, length);
    }
    platform::FileError flush() override {
      step();
      return inner_->flush();
    }
    platform::FileError truncate(std::uint64_t size) override { return inner_->truncate(size); }
    std::int64_t size(platform::FileError* error) override { return inner_->size(error); }
    platform::FileError lock(std::uint64_t offset, std::uint64_t length, bool wait) override {
      return inner_->lock(offset, length, wait);
    }
    platform::FileError unlock(std::uint64_t offset, std::uint64_t length) override {
      return inner_->unlock(offset, length);
    }
    bool isNamed(const std::string& path) override { return inner_->isNamed(path); }

   private:
    void step() {
      if (--left_ == 0) ::kill(::getpid(), SIGKILL);
    }
    std::unique_ptr<platform::File> inner_;
    int& left_;
  };

  platform::FileSystem& inner_;
  int left_;
};

pid_t forkCopy(const std::function<void()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) work();
  return pid;
}

// Two copies commit two-file transactions as fast as they can while a third
// dies again and again at a write or flush of its commits, each life going
// on with the other of its two pairs: a pair is recovered by the life after
// next, so what one life left pending meets the ids the next life took and
// left behind. An id that came again would make a committed log look like
// one of a running transaction: it would be abandoned in one file of the
// pair after the other had finished it.
TEST(StoreProcesses, PairsOfFilesAgreeWhileTwoCopiesCommitAndAThirdDiesAgainAndAgain) {
  TempFolder folder;
  const std::string control = folder.file("CONTROL.TCF");
  const std::vector<std::string> pairs = {"A", "B", "C", "D"};
  const auto fileOf = [&](const std::string& pair, int n) {
    return folder.file(pair + std::to_string(n) + ".VDB");
  };
  for (const std::string& pair : pairs) {
    createWith(fileOf(pair, 1), {});
    createWith(fileOf(pair, 2), {});
  }

  // Counts, not time: each steady copy commits 25 pairs, and the third
  // lives at least 6 times and on until both steady copies are done, within
  // a bound far beyond any machine's need.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::vector<pid_t> steady;
  for (const std::string pair : {"A", "B"}) {
    steady.push_back(forkCopy(
        [&] { commitPairsUntil(fileOf(pair, 1), fileOf(pair, 2), control, pair, bound, 25); }));
  }
  std::mt19937 random(20261218);
  int lives = 0;
  std::vector<int> steadyStatus;
  while (steadyStatus.size() < steady.size() || lives < 6) {
    if (std::chrono::steady_clock::now() >= bound) {
      ADD_FAILURE() << "the copies did not get through";
      break;
    }
    const std::string pair = lives % 2 == 0 ? "C" : "D";
    // A two-file commit makes about 40 writes and flushes.
    const int dieAt = std::uniform_int_distribution<int>(1, 45)(random);
    const pid_t dying = forkCopy([&] {
      DyingFileSystem layer(dieAt);
      ScopedFileSystem installed(layer);
      commitPairsUntil(fileOf(pair, 1), fileOf(pair, 2), control,
                       pair + std::to_string(lives) + "-", bound + std::chrono::hours(1),
                       std::numeric_limits<long>::max());
    });
    int status = 0;
    ::waitpid(dying, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "life " << lives << " ended otherwise";
    ++lives;
    for (const pid_t pid : steady) {
      if (::waitpid(pid, &status, WNOHANG) == pid) steadyStatus.push_back(status);
    }
  }
  for (const pid_t pid : steady) {
    // Past the bound they end themselves with 4.
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid) steadyStatus.push_back(status);
  }
  for (const int status : steadyStatus) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a steady copy failed";
  }
  EXPECT_GE(lives, 3);
  for (const std::string& pair : pairs) {
    auto first = openStore(fileOf(pair, 1), kSharedMode);
    auto second = openStore(fileOf(pair, 2), kSharedMode);
    ASSERT_TRUE(first && second) << pair;
    const Content one = contentOf(*first);
    const Content two = contentOf(*second);
    EXPECT_TRUE(one == two) << "pair " << pair << ":\n" << differences(one, two);
    if (pair == "A" || pair == "B") {
      EXPECT_GT(one.size(), 20u) << pair;  // the steady copies got their share in
    }
    first->close();
    second->close();
    for (const int n : {1, 2}) {
      const store::IntegrityReport report = store::checkIntegrity(fileOf(pair, n));
      EXPECT_TRUE(report.ok()) << pair << n << ": " << report.describe();
    }
  }
}

}  // namespace
}  // namespace vellico::testing
