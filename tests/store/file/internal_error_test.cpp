#include "store/internal_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "store/file/store_file.h"
#include "tests/store/file/internal_error_probe.h"
#include "tests/store/file/store_test_support.h"

namespace vellico::store {
namespace {

TEST(InternalError, DefaultReportGoesToStderrAndEndsWithCodeTwo) {
  EXPECT_EXIT(internalError(1482), ::testing::ExitedWithCode(2),
              "Runtime error: Internal error : store line 1482\n");
}

TEST(InternalError, HookSeesCaptionTextAndNumberThenProcessEnds) {
  EXPECT_EXIT(
      {
        setInternalErrorHook([](int line, const std::string& caption, const std::string& text) {
          std::fprintf(stderr, "[%d|%s|%s]", line, caption.c_str(), text.c_str());
        });
        internalError(2174);
      },
      ::testing::ExitedWithCode(2),
      "\\[2174\\|Runtime error\\|Internal error : store line 2174\\]");
}

TEST(InternalError, ProbeObservesTheNumberAndRestoresThePreviousHook) {
  EXPECT_EQ(testing::internalErrorOf([] { internalError(696); }), 696);
  EXPECT_EQ(testing::internalErrorOf([] {}), 0);
  // The stderr report is back once the probe is gone.
  EXPECT_EXIT(internalError(814), ::testing::ExitedWithCode(2), "store line 814");
}

// A file holding the committed record "old".
std::string fileWithOneRecord(testing::TempFolder& folder) {
  const std::string path = folder.file("F.VDB");
  StoreFile file;
  EXPECT_EQ(file.open(path, 0x142), 0);
  file.beginWriting();
  testing::put(file, "old", "1");
  EXPECT_EQ(file.close(), 0);
  return path;
}

// A check that fails in the middle of an operation ends the process without
// committing what the operation changed: not through the closers of
// objects that live until the exit, nor through a close the report's hook
// may start (as a box's event loop can).
TEST(InternalError, EndsTheProcessWithoutCommittingTheHalfDoneChange) {
  for (const bool closeInHook : {false, true}) {
    SCOPED_TRACE(closeInHook ? "closed by the hook" : "closed at the exit");
    testing::TempFolder folder;
    const std::string path = fileWithOneRecord(folder);
    EXPECT_EXIT(
        {
          static StoreFile file;
          if (file.open(path, 0x42) != 0) ::_exit(3);
          file.beginWriting();
          testing::put(file, "half", "2");
          setInternalErrorHook([&](int, const std::string&, const std::string&) {
            if (closeInHook) std::fprintf(stderr, "close gave %d\n", file.close());
          });
          internalError(1899);
        },
        ::testing::ExitedWithCode(2), closeInHook ? "close gave 5" : "");
    StoreFile reopened;
    ASSERT_EQ(reopened.open(path, 0x40), 0);
    EXPECT_EQ(testing::keys(reopened), std::vector<std::string>{"old"});
  }
}

// A file cut short under an opening: the page read that comes back short is
// the damage of that file, named in the report, not an internal error.
TEST(InternalError, AShortReadReportsTheDamagedFileByName) {
  testing::TempFolder folder;
  const std::string path = fileWithOneRecord(folder);
  EXPECT_EXIT(
      {
        StoreFile file;
        if (file.open(path, 0x40) != 0) ::_exit(3);
        // The header stays; the root page it names is gone.
        if (::truncate(path.c_str(), 512) != 0) ::_exit(4);
        testing::keys(file);
        ::_exit(0);
      },
      ::testing::ExitedWithCode(2), "Damaged data file: damaged data file: " + path + "\n");
}

TEST(InternalError, AFailedCheckWhileDecodingAFileNamesThatFile) {
  EXPECT_EXIT(
      {
        const std::string name = "/data/F.VDB";
        const DecodingFile decoding(name);
        internalError(1607);
      },
      ::testing::ExitedWithCode(2), "Damaged data file: damaged data file: /data/F.VDB");
  // The number is still the check's, for those who trap the report.
  EXPECT_EQ(testing::internalErrorOf([] {
              const std::string name = "F.VDB";
              const DecodingFile decoding(name);
              internalError(1607);
            }),
            1607);
}

}  // namespace
}  // namespace vellico::store
