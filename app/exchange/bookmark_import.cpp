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
    for (const QString& folder : file_.folders) {
      if (resolveFolder(folder) == nullptr) return false;
    }
    const std::size_t total = file_.bookmarks.size();
    const std::size_t step = std::max<std::size_t>(1, total / kProgressSteps);
    for (std::size_t i = 0; i < total; ++i) {
      if (!add(file_.bookmarks[i])) return false;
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
  const std::string* resolveFolder(const QString& name) {
    const QString shown = name.trimmed().isEmpty() ? QString::fromLatin1(kUnfiledFolder) : name;
    const platform::EncodedField encoded = platform::encodeFieldText(shown, data::kFolFolder.width);
    const std::string wanted(runtime::trimTrailingBlanks(encoded.bytes));
    if (const auto known = folders_.find(wanted); known != folders_.end()) return &known->second;
    data::folFolder() = wanted;
    store::GetByKey(data::folderTable, data::folKeyFolder);
    std::string stored;
    if (lastError() == 0) {
      stored = std::string(data::folFolder().trimmed());
    } else if (lastError() == ErrorCode::kRecordNotFound) {
      data::folFolder() = wanted;
      store::Add(data::folderTable);
      if (lastError() != 0) {
        fail(QStringLiteral("adding the folder \"%1\"").arg(shown));
        return nullptr;
      }
      ++counts_.foldersAdded;
      if (encoded.cut) ++counts_.cut;  // only what is written counts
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
  bool add(const ReadBookmark& bookmark) {
    const std::string address = platform::encodeAddress(bookmark.address);
    if (address.size() > data::kVelAddress.width) {
      ++counts_.addressTooLong;
      if (counts_.tooLong.size() < kTooLongListed) {
        counts_.tooLong << (bookmark.title.trimmed().isEmpty() ? bookmark.address.left(80)
                                                               : bookmark.title.trimmed());
      }
      return true;
    }
    const std::string* folder = resolveFolder(bookmark.folder);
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
    if (!bookmark.description.isEmpty()) lines << bookmark.description;
    if (!bookmark.tags.isEmpty()) {
      lines << QStringLiteral("Tags: ") + bookmark.tags.join(QLatin1String(", "));
    }
    const platform::EncodedField notes = platform::encodeFieldText(
        withStoredLineEnds(lines.join(QLatin1Char('\n'))), data::kVelNotes.width);
    if (title.cut || notes.cut) ++counts_.cut;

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
  lines << QStringLiteral("Cut to fit: %1").arg(counts.cut);
  if (!counts.tooLong.isEmpty()) {
    QString listed = counts.tooLong.join(QLatin1String("; "));
    if (counts.addressTooLong > counts.tooLong.size()) listed += QStringLiteral("; ...");
    lines << QStringLiteral("Too long to store: %1").arg(listed);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace vellico::app
