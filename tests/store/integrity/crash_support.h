// Shared pieces of the crash tests: a disk state before and after a
// commit, and what the next openings must find after a stop.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "store/integrity/integrity_check.h"
#include "tests/store/integrity/fault_file_system.h"
#include "tests/store/integrity/store_session.h"

namespace vellico::testing {

// The sanitizer build is many times slower: it tries fewer power-loss
// variants at each stop (every stop is still tried).
#ifdef VELLICO_FEW_FATES
inline constexpr bool kFewFates = true;
#else
inline constexpr bool kFewFates = false;
#endif

// Records of each file before the commit: several pages on two levels
// either way, fewer (so fewer writes to stop at) under sanitizers.
inline constexpr int kRecords = kFewFates ? 200 : 400;

using store::StoreFile;

inline const std::string kData = "DATA.VDB";
inline const std::string kOther = "OTHER.VDB";
inline const std::string kControl = "CONTROL.TCF";
constexpr platform::FileError kIoError = static_cast<platform::FileError>(29);  // a write fault

inline std::string keyName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "k%05d", i);
  return name;
}

// Several pages on two levels, records of mixed sizes.
inline Content initialContent(std::uint32_t seed, int records = kRecords) {
  std::mt19937 random(seed);
  Content content;
  for (int i = 0; i < records; i += 1) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(10, 600)(random);
    content[bytes(keyName(i))] = Bytes(length, static_cast<std::uint8_t>('a' + i % 26));
  }
  return content;
}

// Removes some records, grows others into larger size classes, adds new ones
// (also past the last page, so pages are split and new slots taken).
inline Content changedContent(const Content& before) {
  Content after = before;
  for (int i = 0; i < kRecords; i += 7) after.erase(bytes(keyName(i)));
  for (int i = 3; i < kRecords; i += 50) after[bytes(keyName(i))] = Bytes(3000, 'G');
  for (int i = kRecords; i < kRecords + kRecords / 7; ++i)
    after[bytes(keyName(i))] = Bytes(90, 'N');
  return after;
}

// Keeps 15 of every 100 records: whole leaves empty and are freed, separators
// are replaced, and the blocks shrink in memory before the commit.
inline Content mostRecordsRemoved(const Content& before) {
  Content after;
  int i = 0;
  for (const auto& [key, data] : before) {
    if (i++ % 100 < 15) after.emplace(key, data);
  }
  return after;
}

// Makes `file` (in writer mode) hold `target` instead of `current`.
inline void applyChanges(StoreFile& file, const Content& current, const Content& target) {
  for (const auto& [key, data] : current) {
    const auto it = target.find(key);
    if (it == target.end() || it->second != data) {
      ASSERT_TRUE(erase(file, key));
    }
  }
  for (const auto& [key, data] : target) {
    const auto it = current.find(key);
    if (it == current.end() || it->second != data) put(file, key, data);
  }
}

// Creates `path` holding `content`, committed.
inline void createFile(const std::string& path, const Content& content) {
  auto file = openStore(path, kCreateMode);
  ASSERT_NE(file, nullptr);
  file->beginWriting();
  applyChanges(*file, {}, content);
  ASSERT_EQ(file->close(), 0);
}

enum class Outcome { kOld, kNew, kMixed };

// What the next openings of `path` find: first a reader, which must leave
// the bytes as they are, then a writer, which finishes or abandons a pending
// log; both must agree, and the file must then be sound with no log.
inline Outcome inspect(FaultFileSystem& fs, const std::string& path, const Content& before,
                       const Content& after) {
  const Bytes disk = fs.content(path);
  int error = 0;
  const Content seenByReader = readContent(path, &error);
  EXPECT_EQ(error, 0) << "reader open";
  EXPECT_EQ(fs.content(path), disk) << "a reader changed the file";

  auto writer = openStore(path, kSharedMode, &error);
  EXPECT_EQ(error, 0) << "writer open";
  if (!writer) return Outcome::kMixed;
  const Content seenByWriter = contentOf(*writer);
  writer->endOperation();
  writer->close();
  EXPECT_EQ(seenByWriter, seenByReader) << differences(seenByReader, seenByWriter);

  const store::IntegrityReport report = store::checkIntegrity(path);
  EXPECT_TRUE(report.ok()) << report.describe();
  EXPECT_FALSE(report.logPending);
  if (seenByReader == before) return Outcome::kOld;
  if (seenByReader == after) return Outcome::kNew;
  ADD_FAILURE() << "neither the old nor the new state:\nagainst old:\n"
                << differences(before, seenByReader) << "against new:\n"
                << differences(after, seenByReader);
  return Outcome::kMixed;
}

using Fate = FaultFileSystem::Fate;

// The power-loss variants tried at each stop: every combination for a few
// pending writes, otherwise all lost, all applied, tears at either end and
// seeded random mixtures.
inline std::vector<Fate> fatesFor(std::size_t pending, std::uint32_t seed) {
  std::vector<Fate> fates;
  if (pending <= (kFewFates ? 2u : 3u)) {
    std::size_t combinations = 1;
    for (std::size_t i = 0; i < pending; ++i) combinations *= 3;
    for (std::size_t c = 0; c < combinations; ++c) {
      fates.push_back([c](std::size_t index, const PendingWrite&) {
        std::size_t code = c;
        for (std::size_t i = 0; i < index; ++i) code /= 3;
        return static_cast<WriteFate>(code % 3);
      });
    }
    return fates;
  }
  fates.push_back([](std::size_t, const PendingWrite&) { return WriteFate::kLost; });
  if (kFewFates) {
    fates.push_back([pending](std::size_t i, const PendingWrite&) {
      return i + 1 == pending ? WriteFate::kTorn : WriteFate::kApplied;
    });
    return fates;
  }
  fates.push_back([](std::size_t, const PendingWrite&) { return WriteFate::kApplied; });
  fates.push_back([pending](std::size_t i, const PendingWrite&) {
    return i + 1 == pending ? WriteFate::kTorn : WriteFate::kApplied;
  });
  fates.push_back([](std::size_t i, const PendingWrite&) {
    return i == 0 ? WriteFate::kTorn : WriteFate::kLost;
  });
  for (std::uint32_t r = 0; r < 4; ++r) {
    fates.push_back([seed, r](std::size_t i, const PendingWrite&) {
      std::mt19937 random(seed * 131 + r * 977 + static_cast<std::uint32_t>(i));
      return static_cast<WriteFate>(random() % 3);
    });
  }
  return fates;
}

// Stops `run` at each of its `total` writes and flushes in turn and replays
// each power-loss fate of that stop: `run(fs, plan)` makes the change with
// `plan` armed on a fresh disk, `check(fs)` looks at the disk as the power
// came back. `seed` varies the random fates between callers. Ends at the
// first failure.
template <typename Run, typename Check>
void forEveryStopAndFate(std::uint64_t total, std::uint32_t seed, Run run, Check check) {
  for (std::uint64_t at = 1; at <= total; ++at) {
    // One crash per stop, replayed with each power-loss variant.
    FaultFileSystem::PowerLossState stopped;
    {
      FaultFileSystem fs;
      ScopedFileSystem installed(fs);
      run(fs, FaultPlan{FaultKind::kCrash, FaultTarget::kWritesAndFlushes, at});
      ASSERT_TRUE(fs.crashed());
      stopped = fs.powerLossState();
    }
    const auto fates = fatesFor(stopped.pending.size(), static_cast<std::uint32_t>(at) + seed);
    for (std::size_t f = 0; f < fates.size(); ++f) {
      SCOPED_TRACE("stop at " + std::to_string(at) + " of " + std::to_string(total) + ", fate " +
                   std::to_string(f) + " of " + std::to_string(fates.size()));
      FaultFileSystem fs;
      ScopedFileSystem installed(fs);
      fs.restart(stopped, fates[f]);
      check(fs);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace vellico::testing
