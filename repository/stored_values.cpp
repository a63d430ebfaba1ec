/*
 * Turns stored bytes into the Qt values the repository hands out. takeFolderItem looks up one item
 * in a list filled by readAllWholeItems and checks it against the folder record buffer, so that
 * buffer must hold the same folder's record at the call. The other functions keep no state of
 * their own.
 */
#include "repository/stored_values.h"

#include "repository/field_text.h"
#include "repository/whole_table.h"
#include "runtime/fixed_text.h"
#include "runtime/locale_tables.h"

namespace vellico::repository {

std::string folded(std::string_view text) {
  std::string upper(runtime::trimTrailingBlanks(text));
  for (char& c : upper) c = static_cast<char>(runtime::toUpper(static_cast<std::uint8_t>(c)));
  return upper;
}

QString fromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QDateTime shownDate(double stored) {
  if (stored <= 0) return {};
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(stored), Qt::UTC);
}

QString shownNotes(std::string_view stored) {
  QString notes = platform::decodeFieldText(stored);
  // A line end is only ever a byte of its own: no reference stands for it.
  if (stored.find('\r') != std::string_view::npos)
    notes.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return notes;
}

std::string part(const WholeItem& item, std::size_t index) {
  return index < item.parts.size() ? item.parts[index] : std::string();
}

QStringList tagsOf(std::string_view joined) {
  QStringList tags;
  // Splitting an empty text would give one empty tag, not none.
  if (joined.empty()) return tags;
  for (const QString& tag : fromUtf8(joined).split(QChar(kWholeTagSeparator))) tags << tag;
  return tags;
}

std::uint64_t takeFolderItem(Folder& folder, const WholeItemList& items) {
  const WholeItemList::Head* item = items.find(folder.id);
  if (item == nullptr) return 0;
  folder.parent = item->parent;
  folder.root = static_cast<RootKind>(item->root);
  folder.added = shownDate(item->added);
  folder.changed = shownDate(item->changed);
  if ((item->flags & kWholeNameInRecord) == 0 && folderRecordMatches(item->check, item->flags))
    folder.name = fromUtf8(items.part(*item, 0));
  // A place has 32 bits, so adding 2^40 sorts each folder that has an item after those without: no
  // item gives 0, place 0 gives 2^40, place 7 gives 2^40 + 7.
  return kWithPlace + item->place;
}

}  // namespace vellico::repository
