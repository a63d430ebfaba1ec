#include "app/exchange/bookmark_import.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_set>

#include "app/exchange/exchange_tables.h"
#include "app/find/address_match.h"
#include "data/referential_integrity.h"
#include "data/table_declarations.h"
#include "repository/field_text.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "runtime/fixed_text.h"
#include "store/operations.h"
#include "store/transaction_frame.h"

namespace vellico::app {
namespace {

constexpr std::size_t kProgressSteps = 200;
constexpr qsizetype kTooLongListed = 10;
constexpr qsizetype kMergedListed = 10;

using runtime::lastError;

// Multi-line texts keep the data files' line ends, CR LF.
QString withStoredLineEnds(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return text;
}

class Importer {
 public:
  Importer(const BookmarkFile& file, const ImportProgress& progress)
      : file_(file), progress_(progress) {
    counts_.skipped = file.skipped;
  }

  // False when the store refused something (failure() says what); the
  // caller rolls the transaction back.
  bool run() {
    const repository::ImportBatch& batch = file_.batch;
    // The tables keep one level of folders: a bookmark goes to the folder
    // that directly holds it, and a folder is made when it holds bookmarks
    // of its own or nothing at all (one that only holds folders is not).
    std::vector<bool> holdsBookmarks(batch.folders.size(), false);
    std::vector<bool> holdsFolders(batch.folders.size(), false);
    for (const repository::ImportBookmark& bookmark : batch.bookmarks) {
      if (bookmark.folder >= 0) holdsBookmarks[static_cast<std::size_t>(bookmark.folder)] = true;
    }
    for (const repository::ImportFolder& folder : batch.folders) {
      if (folder.parent >= 0) holdsFolders[static_cast<std::size_t>(folder.parent)] = true;
    }
    for (std::size_t i = 0; i < batch.folders.size(); ++i) {
      if (holdsBookmarks[i] || !holdsFolders[i]) {
        if (resolveFolder(batch.folders[i].name, true) == nullptr) return false;
      }
    }
    const std::size_t total = batch.bookmarks.size();
    const std::size_t step = std::max<std::size_t>(1, total / kProgressSteps);
    for (std::size_t i = 0; i < total; ++i) {
      const repository::ImportBookmark& bookmark = batch.bookmarks[i];
      const QString folder = bookmark.folder < 0
                                 ? QString()
                                 : batch.folders[static_cast<std::size_t>(bookmark.folder)].name;
      if (!add(bookmark, folder)) return false;
      if (progress_ && (i + 1) % step == 0 && i + 1 < total) progress_(i + 1, total);
    }
    if (progress_) progress_(total, total);
    return true;
  }

  const ImportCounts& counts() const { return counts_; }
  const QString& failure() const { return failure_; }

 private:
  bool fail(const QString& what) {
    failure_ = QStringLiteral("%1: %2").arg(what, storeErrorText());
    return false;
  }

  // The stored name of the folder a name of the file goes to: an existing
  // folder of that name (as the key compares it) or a new one; nullptr when
  // the store refused.
  // `fromFile` for a folder of the file (not a bookmark's look-up): one
  // that lands on a folder already there, or on one that another folder of
  // the file made, is merged and named in the report.
  const std::string* resolveFolder(const QString& name, bool fromFile = false) {
    const QString shown = name.trimmed().isEmpty() ? QString::fromLatin1(kUnfiledFolder) : name;
    const platform::EncodedField encoded = platform::encodeFieldText(shown, data::kFolFolder.width);
    const std::string wanted(runtime::trimTrailingBlanks(encoded.bytes));
    if (const auto known = folders_.find(wanted); known != folders_.end()) {
      if (fromFile) noteMerged(known->second);
      return &known->second;
    }
    data::folFolder() = wanted;
    store::GetByKey(data::folderTable, data::folKeyFolder);
    std::string stored;
    if (lastError() == 0) {
      stored = std::string(data::folFolder().trimmed());
      if (fromFile) noteMerged(stored);
    } else if (lastError() == ErrorCode::kRecordNotFound) {
      data::folFolder() = wanted;
      store::Add(data::folderTable);
      if (lastError() != 0) {
        fail(QStringLiteral("adding the folder \"%1\"").arg(shown));
        return nullptr;
      }
      ++counts_.foldersAdded;
      if (encoded.cut) {  // only what is written counts
        ++counts_.cut;
        ++counts_.cutFolderNames;
      }
      stored = wanted;
    } else {
      fail(QStringLiteral("looking for the folder \"%1\"").arg(shown));
      return nullptr;
    }
    return &folders_.emplace(wanted, stored).first->second;
  }

  // The addresses already in the folder stored as `folder`, in the form
  // that compares (see address_match.h); nullptr when
  // the store refused.
  std::unordered_set<std::string>* addressesIn(const std::string& folder) {
    if (const auto known = addresses_.find(folder); known != addresses_.end()) {
      return &known->second;
    }
    std::unordered_set<std::string> found;
    data::velFolder() = folder;
    store::SetKeyAtValue(data::velKeyFolder, data::velKeyFolder);
    if (lastError() != 0) {
      fail(QStringLiteral("reading the bookmarks"));
      return nullptr;
    }
    for (;;) {
      store::Next(data::bookmarkTable);
      if (lastError() == ErrorCode::kRecordNotAvailable) break;
      if (lastError() != 0) {
        fail(QStringLiteral("reading the bookmarks"));
        return nullptr;
      }
      // The key's run holds every spelling of the name; the folder is the exact one.
      if (!runtime::textEqualsUpper(data::velFolder().text(), folder)) break;
      if (runtime::textEquals(data::velFolder().text(), folder)) {
        found.emplace(comparableStoredAddress(data::velAddress().text()));
      }
    }
    return &addresses_.emplace(folder, std::move(found)).first->second;
  }

  // False when the store refused.
  void noteMerged(const std::string& stored) {
    const QString shown = platform::decodeFieldText(stored);
    if (!counts_.foldersMerged.contains(shown)) counts_.foldersMerged << shown;
  }

  bool add(const repository::ImportBookmark& bookmark, const QString& folderName) {
    const std::string address = platform::encodeAddress(bookmark.address);
    if (address.size() > data::kVelAddress.width) {
      ++counts_.addressTooLong;
      if (counts_.tooLong.size() < kTooLongListed) {
        counts_.tooLong << (bookmark.title.trimmed().isEmpty() ? bookmark.address.left(80)
                                                               : bookmark.title.trimmed());
      }
      return true;
    }
    const std::string* folder = resolveFolder(folderName);
    if (folder == nullptr) return false;
    std::unordered_set<std::string>* there = addressesIn(*folder);
    if (there == nullptr) return false;
    const std::string comparable = comparableStoredAddress(address);
    if (there->contains(comparable)) {
      ++counts_.alreadyThere;
      return true;
    }

    const platform::EncodedField title =
        platform::encodeFieldText(bookmark.title, data::kVelTitle.width);
    QStringList lines;
    if (title.cut) lines << bookmark.title;  // the whole title is kept in the notes
    if (!bookmark.notes.isEmpty()) lines << bookmark.notes;
    if (!bookmark.tags.isEmpty()) {
      lines << QStringLiteral("Tags: ") + bookmark.tags.join(QLatin1String(", "));
    }
    const platform::EncodedField notes = platform::encodeFieldText(
        withStoredLineEnds(lines.join(QLatin1Char('\n'))), data::kVelNotes.width);
    if (title.cut || notes.cut) ++counts_.cut;
    if (title.cut) ++counts_.cutTitles;
    if (notes.cut) ++counts_.cutNotes;

    data::velTitle() = title.bytes;
    data::velFolder() = *folder;
    data::velAddress() = address;
    data::velNotes() = notes.bytes;
    store::Add(data::bookmarkTable);
    if (lastError() != 0) {
      return fail(QStringLiteral("adding the bookmark \"%1\"").arg(bookmark.title.trimmed()));
    }
    there->insert(comparable);
    ++counts_.added;
    return true;
  }

  const BookmarkFile& file_;
  const ImportProgress& progress_;
  ImportCounts counts_;
  std::map<std::string, std::string> folders_;  // encoded name of the file -> stored name
  std::map<std::string, std::unordered_set<std::string>> addresses_;
  QString failure_;
};

QString plural(int count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

}  // namespace

ImportOutcome importBookmarks(const BookmarkFile& file, const ImportProgress& progress) {
  ImportOutcome outcome;
  store::TableDeclaration* const tables[] = {&data::folderTable, &data::bookmarkTable};
  const std::int32_t begun = store::beginTransaction(data::kTransactionLockSeconds, tables);
  if (begun != 0) {
    outcome.error = begun == ErrorCode::kLogoutAlreadyActive
                        ? QStringLiteral(
                              "Another change to the bookmarks is still running; nothing was "
                              "imported.")
                        : QStringLiteral(
                              "The bookmark files are busy (another copy of Vellico may be "
                              "writing to them); nothing was imported: %1")
                              .arg(storeErrorText());
    if (begun != ErrorCode::kLogoutAlreadyActive) store::rollbackTransaction();
    return outcome;
  }
  Importer importer(file, progress);
  if (!importer.run()) {
    store::rollbackTransaction();
    outcome.error =
        QStringLiteral("Nothing was imported: an error came up %1").arg(importer.failure());
    return outcome;
  }
  if (store::commitTransaction() != 0) {
    outcome.error = QStringLiteral("Nothing was imported: the change could not be written: %1")
                        .arg(storeErrorText());
    return outcome;
  }
  outcome.ok = true;
  outcome.counts = importer.counts();
  return outcome;
}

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
  QStringList cutFields;
  if (counts.cutTitles) cutFields << plural(counts.cutTitles, "title", "titles");
  if (counts.cutFolderNames) {
    cutFields << plural(counts.cutFolderNames, "folder name", "folder names");
  }
  if (counts.cutNotes) cutFields << plural(counts.cutNotes, "notes", "notes");
  lines << (cutFields.isEmpty() ? QStringLiteral("Cut to fit: %1").arg(counts.cut)
                                : QStringLiteral("Cut to fit: %1 (%2)")
                                      .arg(counts.cut)
                                      .arg(cutFields.join(QLatin1String(", "))));
  if (!counts.tooLong.isEmpty()) {
    QString listed = counts.tooLong.join(QLatin1String("; "));
    if (counts.addressTooLong > counts.tooLong.size()) listed += QStringLiteral("; ...");
    lines << QStringLiteral("Too long to store: %1").arg(listed);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace vellico::app
