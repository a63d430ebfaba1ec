/*
 * Imports a read bookmark file into the repository and turns the resulting tally into text for the
 * user. Starting from a path, the file is read first, then a repository is opened, then the whole
 * batch goes in through one importBatch call. A stage that fails ends the import with ok still
 * false and a message saying nothing was imported. On success the repository's tally and the
 * reader's skip counts are joined in one ImportCounts, which describeImportCounts formats.
 */
#include "app/exchange/bookmark_import.h"

#include <algorithm>
#include <memory>

#include "repository/bookmark_repository.h"

namespace vellico::app {
namespace {

constexpr std::size_t kProgressSteps = 200;
// Limits the titles copied into ImportCounts, whereas kMergedListed limits only the printed line:
// foldersMerged itself is carried over whole.
constexpr qsizetype kTooLongListed = 10;
constexpr qsizetype kMergedListed = 10;

}  // namespace

ImportOutcome importBookmarks(repository::BookmarkRepository& repository, const BookmarkFile& file,
                              const ImportProgress& progress) {
  ImportOutcome outcome;
  const std::size_t total = file.batch.bookmarks.size();
  // The floor of 1 is for files with fewer than 200 bookmarks, where the division gives 0. 1000
  // bookmarks give a step of 5; 399 give a step of 1, so progress can be reported more than
  // kProgressSteps times.
  const std::size_t step = std::max<std::size_t>(1, total / kProgressSteps);
  std::size_t shown = 0;
  const repository::Outcome<repository::ImportTally> imported =
      repository.importBatch(file.batch, [&](std::size_t done, std::size_t all) {
        // Calling an empty std::function throws, hence the first test. The done < all test lets
        // the last call through even when it is short of a full step: with 1003 bookmarks the step
        // is 5, and 1003 is still reported after 1000.
        if (!progress || (done < all && done < shown + step)) return;
        shown = done;
        progress(done, all);
      });
  if (!imported.ok()) {
    outcome.error = imported.result.message + QStringLiteral("; nothing was imported.");
    return outcome;
  }
  outcome.ok = true;
  outcome.counts.skipped = file.skipped;
  outcome.counts.added = imported.value->bookmarksAdded;
  outcome.counts.foldersAdded = imported.value->foldersAdded;
  outcome.counts.alreadyThere = imported.value->alreadyThere;
  outcome.counts.addressTooLong = imported.value->addressTooLong;
  // The list stops at ten titles of at most 80 characters while addressTooLong keeps the full
  // number; describeImportCounts compares the two to tell whether titles were left out.
  for (const QString& title : imported.value->tooLong) {
    if (outcome.counts.tooLong.size() >= kTooLongListed) break;
    outcome.counts.tooLong << title.trimmed().left(80);
  }
  outcome.counts.foldersMerged = imported.value->foldersMerged;
  outcome.counts.titlesCut = imported.value->titlesCut;
  outcome.counts.notesCut = imported.value->notesCut;
  outcome.counts.folderNamesCut = imported.value->folderNamesCut;
  return outcome;
}

ImportOutcome importBookmarks(const BookmarkFile& file, const ImportProgress& progress) {
  auto opened = repository::BookmarkRepository::open({}, repository::OpenMode::kReadWriteCreate);
  if (!opened.ok()) {
    ImportOutcome outcome;
    outcome.error = opened.result.message + QStringLiteral("; nothing was imported.");
    return outcome;
  }
  return importBookmarks(**opened.value, file, progress);
}

namespace {

QString plural(int count, const char* one, const char* many) {
  // Only a count of exactly 1 takes the singular, so zero reads "0 bookmarks".
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

}  // namespace

ImportOutcome importBookmarkFile(const QString& path, const ImportProgress& progress) {
  BookmarkFileReading reading = readBookmarkFile(path);
  if (!reading.file) {
    ImportOutcome outcome;
    outcome.error = reading.error + QStringLiteral("; nothing was imported.");
    return outcome;
  }
  return importBookmarks(*reading.file, progress);
}

QString describeImportCounts(const ImportCounts& counts) {
  QStringList lines;
  lines << QStringLiteral("Added: %1, %2")
               .arg(plural(counts.added, "bookmark", "bookmarks"),
                    plural(counts.foldersAdded, "new folder", "new folders"));
  if (!counts.foldersMerged.isEmpty()) {
    // Twelve merged folders print as ten names followed by "...".
    QStringList shown = counts.foldersMerged.mid(0, kMergedListed);
    if (counts.foldersMerged.size() > kMergedListed) shown << QStringLiteral("...");
    lines << QStringLiteral("Folders merged by name: %1").arg(shown.join(QLatin1String(", ")));
  }
  lines << QStringLiteral("Skipped as already there: %1").arg(counts.alreadyThere);
  QStringList kinds;
  const SkippedWhileReading& s = counts.skipped;
  if (s.separators) kinds << plural(s.separators, "separator", "separators");
  if (s.placeQueries) kinds << plural(s.placeQueries, "\"place:\" query", "\"place:\" queries");
  if (s.scripts) {
    kinds << plural(s.scripts, "\"javascript:\" bookmarklet", "\"javascript:\" bookmarklets");
  }
  if (s.dataAddresses) kinds << plural(s.dataAddresses, "\"data:\" address", "\"data:\" addresses");
  if (s.withoutAddress) {
    kinds << plural(s.withoutAddress, "entry without an address", "entries without an address");
  }
  if (counts.addressTooLong) {
    kinds << plural(counts.addressTooLong, "address longer than 1500 bytes",
                    "addresses longer than 1500 bytes");
  }
  lines << QStringLiteral("Skipped by kind: %1")
               .arg(kinds.isEmpty() ? QStringLiteral("none") : kinds.join(QLatin1String(", ")));
  QStringList cut;
  if (counts.titlesCut) cut << plural(counts.titlesCut, "title", "titles");
  if (counts.folderNamesCut) {
    cut << plural(counts.folderNamesCut, "folder name", "folder names");
  }
  if (counts.notesCut) cut << plural(counts.notesCut, "note", "notes");
  if (!cut.isEmpty()) {
    lines << QStringLiteral("Cut to fit the data files' fields, kept whole beside them: %1")
                 .arg(cut.join(QLatin1String(", ")));
  }
  if (!counts.tooLong.isEmpty()) {
    QString listed = counts.tooLong.join(QLatin1String("; "));
    // With 12 addresses too long, 10 are listed and 12 > 10 adds the dots; with exactly 10 nothing
    // is added.
    if (counts.addressTooLong > counts.tooLong.size()) listed += QStringLiteral("; ...");
    lines << QStringLiteral("Too long to store: %1").arg(listed);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace vellico::app
