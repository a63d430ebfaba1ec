// An import through the repository stopped at every write and flush of its
// transaction over the three data files, with the power-loss fates of the
// store's crash tests, and failed at each of them: the whole-text table and
// the two specified tables always come back together, all of the import or
// none of it, and a failed write leaves everything as it was. The change
// log comes and goes with them.
#include <gtest/gtest.h>

#include <map>

#include "repository/bookmark_repository.h"
#include "store/integrity/integrity_check.h"
#include "tests/repository/repository_fixture.h"
#include "tests/store/integrity/crash_support.h"

namespace vellico::repository::testing {
namespace {

using vellico::testing::Bytes;
using vellico::testing::FaultFileSystem;
using vellico::testing::FaultKind;
using vellico::testing::FaultPlan;
using vellico::testing::FaultTarget;
using vellico::testing::ScopedFileSystem;

ImportBatch nestedBatch() {
  ImportBatch batch;
  ImportFolder travel;
  travel.name = "Travel";
  const int top = batch.addFolder(travel);
  ImportFolder europe;
  europe.parent = top;
  europe.name = QString::fromUtf8("Европа — all of it");
  const int inner = batch.addFolder(europe);
  for (int i = 0; i < 6; ++i) {
    ImportBookmark bookmark;
    bookmark.folder = i % 2 == 0 ? inner : top;
    bookmark.title = QString::fromUtf8("Заголовок номер %1, длинный и целый").arg(i);
    bookmark.address = QStringLiteral("https://crash.example/%1").arg(i);
    bookmark.notes = QString(300, QChar(0x4E2D));
    batch.addBookmark(bookmark);
  }
  return batch;
}

class RepositoryCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data before the import, made on a disk of its own.
    FaultFileSystem setup;
    ScopedFileSystem installed(setup);
    {
      std::unique_ptr<BookmarkRepository> repository = openHere();
      ASSERT_TRUE(repository);
      Bookmark kept;
      kept.title = QString::fromUtf8("Уже здесь, до импорта");
      kept.address = "https://kept.example/";
      ASSERT_TRUE(repository->addBookmark(kept, {"Travel"}).ok());
      before_ = loadedLines(*repository);
      beforeStamp_ = repository->load().value->stamp;
    }
    forgetTables();
    for (const std::string& path : setup.paths()) images_[path] = setup.content(path);
    // And after it, as a run without a stop ends.
    FaultFileSystem clean;
    ScopedFileSystem cleanInstalled(clean);
    ASSERT_TRUE(runImport(clean, {}));
    total_ = clean.countedSinceArm();
    {
      std::unique_ptr<BookmarkRepository> repository = openHere();
      after_ = loadedLines(*repository);
    }
    forgetTables();
    ASSERT_NE(before_, after_);
    ASSERT_GT(total_, 10u);
  }
  void TearDown() override {
    if (store::transactionActive()) store::rollbackTransaction();
    forgetTables();
  }

  static std::unique_ptr<BookmarkRepository> openHere() {
    auto opened = BookmarkRepository::open({}, OpenMode::kReadWriteCreate);
    EXPECT_TRUE(opened.ok()) << opened.result.message.toStdString();
    return opened.ok() ? std::move(*opened.value) : nullptr;
  }

  // The snapshot's lines; a whole text that does not match its record fails.
  static std::vector<QString> loadedLines(BookmarkRepository& repository) {
    const Outcome<Snapshot> loaded = repository.load();
    EXPECT_TRUE(loaded.ok()) << loaded.result.message.toStdString();
    if (!loaded.ok()) return {};
    for (const Bookmark& bookmark : loaded.value->bookmarks)
      EXPECT_FALSE(bookmark.onlyStoredFields) << bookmark.title.toStdString();
    return linesOf(*loaded.value);
  }

  // The import on the disk as it was before, with `plan` armed; true when
  // the repository said it was done.
  bool runImport(FaultFileSystem& fs, const FaultPlan& plan) {
    for (const auto& [path, image] : images_) fs.setFile(path, image);
    bool done = false;
    {
      std::unique_ptr<BookmarkRepository> repository = openHere();
      if (!repository) return false;
      fs.arm(plan);
      done = repository->importBatch(nestedBatch()).ok();
      if (!fs.crashed()) fs.disarm();
    }
    if (store::transactionActive()) store::rollbackTransaction();
    forgetTables();
    return done;
  }

  // What the next opening finds: the state before or after, whole.
  void expectBeforeOrAfter() {
    {
      std::unique_ptr<BookmarkRepository> repository = openHere();
      ASSERT_TRUE(repository);
      const std::vector<QString> lines = loadedLines(*repository);
      EXPECT_TRUE(lines == before_ || lines == after_)
          << (lines.empty() ? std::string("(nothing)") : lines.back().toStdString());
      ++(lines == after_ ? seenAfter_ : seenBefore_);
      expectLogAgrees(*repository, lines == after_);
    }
    forgetTables();
  }

  // The change log came or went with the tables: from the stamp before,
  // nothing, or exactly what the import wrote.
  void expectLogAgrees(BookmarkRepository& repository, bool imported) {
    const Outcome<SnapshotChanges> changes = repository.changesSince(beforeStamp_);
    ASSERT_TRUE(changes.ok()) << changes.result.message.toStdString();
    if (!imported) {
      EXPECT_TRUE(changes.value->none());
      return;
    }
    EXPECT_FALSE(changes.value->everything);
    ASSERT_EQ(changes.value->folders.size(), 1u);
    EXPECT_EQ(changes.value->folders[0].name, nestedBatch().folders[1].name);
    ASSERT_EQ(changes.value->bookmarks.size(), nestedBatch().bookmarks.size());
    for (const Bookmark& bookmark : changes.value->bookmarks)
      EXPECT_TRUE(bookmark.title.startsWith(QString::fromUtf8("Заголовок номер")))
          << bookmark.title.toStdString();
  }

  std::map<std::string, Bytes> images_;
  std::vector<QString> before_;
  std::vector<QString> after_;
  ChangeStamp beforeStamp_;
  std::uint64_t total_ = 0;
  int seenBefore_ = 0;
  int seenAfter_ = 0;
  vellico::testing::TempFolder temp_{"repository-crash"};
  vellico::testing::CurrentFolder inFolder_{temp_.path()};
};

TEST_F(RepositoryCrashTest, AnImportStoppedAnywhereIsAllThereOrNotAtAll) {
  vellico::testing::forEveryStopAndFate(
      total_, 18, [this](FaultFileSystem& fs, const FaultPlan& plan) { runImport(fs, plan); },
      [this](FaultFileSystem&) { expectBeforeOrAfter(); });
  // The stops lie on both sides of the commit point.
  EXPECT_GT(seenBefore_, 0);
  EXPECT_GT(seenAfter_, 0);
}

TEST_F(RepositoryCrashTest, AFailedWriteLeavesEverythingAsItWas) {
  for (std::uint64_t at = 1; at <= total_; ++at) {
    SCOPED_TRACE("failing operation " + std::to_string(at) + " of " + std::to_string(total_));
    FaultFileSystem fs;
    ScopedFileSystem installed(fs);
    const bool done = runImport(fs, FaultPlan{FaultKind::kFailOnce, FaultTarget::kWritesAndFlushes,
                                              at, vellico::testing::kIoError});
    {
      std::unique_ptr<BookmarkRepository> repository = openHere();
      ASSERT_TRUE(repository);
      const std::vector<QString> lines = loadedLines(*repository);
      EXPECT_EQ(lines, done ? after_ : before_) << (done ? "reported done" : "reported failed");
      expectLogAgrees(*repository, done);
    }
    forgetTables();
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace vellico::repository::testing
