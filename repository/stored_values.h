// How the stored forms become the values the repository hands out, in one
// place, so that a full load and a catch-up through the change log make
// the very same values from the same bytes.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "repository/bookmark_values.h"
#include "repository/whole_items.h"

namespace vellico::repository {

// A stored text as the folder key compares it: trimmed, letter case aside.
std::string folded(std::string_view text);
QString fromUtf8(std::string_view text);
// UTC milliseconds since 1970 as stored; 0 or less is "not known".
QDateTime shownDate(double stored);
// VEL:NOTES as shown: lines separated by "\n".
QString shownNotes(std::string_view stored);
// The item's text part `index`, or an empty one when it has fewer.
std::string part(const WholeItem& item, std::size_t index);
QStringList tagsOf(std::string_view joined);

// Siblings come in this order: those an older copy made (no item) first,
// in record order, then the others by their places.
inline constexpr std::uint64_t kWithPlace = std::uint64_t{1} << 40;
// Takes into `folder` (its id and its name from the record already set)
// what its whole item adds: parent, root, dates and, when the item still
// matches the record, the whole name. Returns its order among its siblings.
std::uint64_t takeFolderItem(Folder& folder, const WholeItemList& items);

}  // namespace vellico::repository
