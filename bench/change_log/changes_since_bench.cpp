// What catching up costs at 100,000 bookmarks in 1,000 folders, through the
// repository's change log (BookmarkRepository::changesSince) beside a whole
// load:
//   - nothing changed since the snapshot (a focus gain with no commit);
//   - another copy (a process of its own) added one bookmark in a folder;
//   - this copy added one bookmark, Unfiled and in a folder.
// Each figure is the median over several rounds of the first call after
// the commit, the one a focus gain makes (with the store's cache of the
// files dropped by the other copy's commit).
//
//   changes_since_bench FOLDER [BOOKMARKS]
//   changes_since_bench --import FOLDER BOOKMARKS   (run by the above)
//   changes_since_bench --add FOLDER                (the other copy)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "repository/bookmark_repository.h"

extern char** environ;

namespace {

using namespace vellico::repository;
using Clock = std::chrono::steady_clock;

constexpr int kFolders = 1000;

double millisecondsOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::unique_ptr<BookmarkRepository> openAt(const char* folder) {
  auto opened =
      BookmarkRepository::open(QString::fromLocal8Bit(folder), OpenMode::kReadWriteCreate);
  if (!opened.ok()) {
    std::fprintf(stderr, "cannot open %s: %s\n", folder,
                 opened.result.message.toLocal8Bit().constData());
    std::exit(1);
  }
  return std::move(*opened.value);
}

QString folderName(int f) {
  return QStringLiteral("Folder %1").arg(f, 4, 10, QLatin1Char('0'));
}

int importInto(const char* folder, int count) {
  std::unique_ptr<BookmarkRepository> repository = openAt(folder);
  ImportBatch batch;
  std::vector<int> index;
  for (int f = 0; f < kFolders; ++f) {
    ImportFolder entry;
    entry.name = folderName(f);
    index.push_back(batch.addFolder(std::move(entry)));
  }
  for (int i = 0; i < count; ++i) {
    ImportBookmark entry;
    entry.folder = index[static_cast<std::size_t>((static_cast<long long>(i) * 7919) % kFolders)];
    entry.title = QStringLiteral("Bookmark number %1 about something worth keeping").arg(i);
    entry.address =
        QStringLiteral("https://site%1.example.org/path/to/page-%2.html").arg(i % 997).arg(i);
    entry.notes = i % 5 == 0 ? QStringLiteral("A note on bookmark %1").arg(i) : QString();
    batch.addBookmark(std::move(entry));
  }
  const Outcome<ImportTally> tally = repository->importBatch(batch);
  if (!tally.ok()) {
    std::fprintf(stderr, "import: %s\n", tally.result.message.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}

int addElsewhere(const char* folder) {
  std::unique_ptr<BookmarkRepository> repository = openAt(folder);
  Bookmark bookmark;
  bookmark.title = QStringLiteral("Added elsewhere");
  bookmark.address = QStringLiteral("https://elsewhere.example/%1").arg(::getpid());
  return repository->addBookmark(bookmark, {folderName(0)}).ok() ? 0 : 1;
}

// Runs this program again with `arguments`, as another copy would run.
bool runCopy(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  std::string self = "/proc/self/exe";
  argv.push_back(self.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0)
    return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The first call after each of `rounds` commits that `commit` makes since
// a fresh stamp: what a focus gain pays. The median is reported.
struct Timing {
  std::vector<double> firsts;
  SnapshotChanges changes;
  double median() {
    std::sort(firsts.begin(), firsts.end());
    return firsts.empty() ? 0 : firsts[firsts.size() / 2];
  }
};

Timing catchUp(BookmarkRepository& repository, int rounds, const std::function<bool()>& commit) {
  Timing timing;
  for (int i = 0; i < rounds; ++i) {
    const Outcome<Snapshot> loaded = repository.load();
    if (!loaded.ok() || !commit()) {
      std::fprintf(stderr, "could not load or commit\n");
      std::exit(1);
    }
    Outcome<SnapshotChanges> changes;
    timing.firsts.push_back(
        millisecondsOf([&] { changes = repository.changesSince(loaded.value->stamp); }));
    if (!changes.ok()) {
      std::fprintf(stderr, "changesSince: %s\n", changes.result.message.toLocal8Bit().constData());
      std::exit(1);
    }
    timing.changes = *changes.value;
  }
  return timing;
}

void report(const char* name, Timing timing, const std::string& label) {
  const double median = timing.median();
  std::printf("  %-28s %8.2f ms (%.2f to %.2f): %s%zu folders, %zu bookmarks\n", name, median,
              timing.firsts.front(), timing.firsts.back(),
              timing.changes.everything ? "everything, " : "", timing.changes.folders.size(),
              timing.changes.bookmarks.size());
  std::printf("RESULT changes_since_%s_%s store=%.2f unit=ms\n", name, label.c_str(), median);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--import")
    return importInto(argv[2], std::atoi(argv[3]));
  if (argc == 3 && std::string(argv[1]) == "--add") return addElsewhere(argv[2]);
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: changes_since_bench FOLDER [BOOKMARKS]\n");
    return 2;
  }
  const char* folder = argv[1];
  const int count = argc == 3 ? std::atoi(argv[2]) : 100000;
  const std::string label =
      count % 1000 == 0 ? std::to_string(count / 1000) + "k" : std::to_string(count);
  // The store is one per process: the import runs in one of its own.
  if (!runCopy({"--import", folder, std::to_string(count)})) {
    std::fprintf(stderr, "the import failed\n");
    return 1;
  }
  std::unique_ptr<BookmarkRepository> repository = openAt(folder);
  Snapshot snapshot;
  double load = 1e300;
  for (int i = 0; i < 3; ++i) {
    load = std::min(load, millisecondsOf([&] { snapshot = *repository->load().value; }));
  }
  std::printf("== Catching up at %zu bookmarks in %zu folders\n", snapshot.bookmarks.size(),
              snapshot.folders.size());
  std::printf("  %-28s %8.2f ms\n", "whole load (for comparison)", load);

  constexpr int kRounds = 7;
  report("unchanged", catchUp(*repository, kRounds, [] { return true; }), label);
  report("foreign_add",
         catchUp(*repository, kRounds,
                 [&] {
                   return runCopy({"--add", folder});
                 }),
         label);
  int added = 0;
  const auto addHere = [&](FolderId into) {
    Bookmark bookmark;
    bookmark.title = QStringLiteral("Added here");
    bookmark.address = QStringLiteral("https://here.example/%1").arg(++added);
    bookmark.folder = into;
    return repository->addBookmark(bookmark).ok();
  };
  report("own_add_unfiled", catchUp(*repository, kRounds, [&] { return addHere(kNoFolder); }),
         label);
  report("own_add_folder",
         catchUp(*repository, kRounds, [&] { return addHere(snapshot.folders[1].id); }), label);
  return 0;
}
