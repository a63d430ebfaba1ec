// For the tear-down of store test fixtures: vstore's whole check (structure
// and tables) on every data file a test leaves behind. Link vellico_vstore.
//
//   void TearDown() override {
//     ...close the test's tables...
//     vellico::tools::vstore::testing::expectSoundDataFiles(folder_);
//   }
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "tools/vstore/table_check.h"

namespace vellico::tools::vstore::testing {

// Every "*.VDB" file directly in `folder` must pass. Every commit closes its
// log, so a pending log is a finding unless `allowPendingLog` (for tests that
// leave a killed writer's file on purpose).
inline void expectSoundDataFiles(const std::filesystem::path& folder,
                                 bool allowPendingLog = false) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".VDB") continue;
    CheckOptions options;
    options.pendingLogIsFinding = !allowPendingLog;
    const FileCheck check = checkDataFile(entry.path().string(), options);
    EXPECT_EQ(check.exitCode, 0) << entry.path() << ":\n" << check.describe();
  }
  EXPECT_FALSE(error) << folder << ": " << error.message();
}

}  // namespace vellico::tools::vstore::testing
