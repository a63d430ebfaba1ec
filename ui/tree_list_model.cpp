/*
 * Presents a flat, position-numbered list to Qt's views as a plain list or as a tree derived from
 * each entry's level. A reload copies the rows' looks and builds parent and child tables; index,
 * parent, row count and data calls then answer from those tables, while bound texts and tips are
 * fetched from the list on demand. Each index carries its entry's position, with 0 for the
 * invisible root, so the tables match the list only until it changes and must then be reloaded.
 * Drags inside the model end in a callback, which leaves the change to the program.
 */
#include "ui/tree_list_model.h"

#include <QBrush>
#include <QColor>
#include <QMimeData>
#include <cstdlib>

#include "ui/shown_text.h"

namespace vellico::ui {
namespace {

// Red is the lowest byte, so 255 is pure red and 0xFF0000 pure blue. -1 yields an empty variant,
// which leaves the colour to the view.
QVariant colourOf(std::int32_t value) {
  if (value == -1) return {};
  auto bits = static_cast<std::uint32_t>(value);
  return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                static_cast<int>((bits >> 16) & 0xFF));
}

// What a dragged entry carries: this model and the entry's position, so a
// drop from another view or program is refused.
constexpr const char* kEntryMime = "application/x-vellico-entry";

// Level 0 lines sit at the top like folders do.
std::int32_t depthOf(std::int32_t level) {
  // The sign does not affect depth: -2 and 2 are both depth 2.
  return std::max<std::int32_t>(1, std::abs(level));
}

}  // namespace

TreeListModel::TreeListModel(ListBinding binding, bool as_tree, std::size_t show_chars,
                             QObject* parent)
    : QAbstractItemModel(parent),
      binding_(std::move(binding)),
      as_tree_(as_tree),
      show_chars_(show_chars) {
  reload();
}

void TreeListModel::reload() {
  beginResetModel();
  const std::size_t count = binding_.list != nullptr ? binding_.list->count() : 0;
  looks_.clear();
  texts_.clear();
  looks_.reserve(count);
  // Texts are copied only when the binding has no text function; otherwise text() asks the binding
  // each time.
  if (!binding_.text) texts_.reserve(count);
  for (std::size_t p = 1; p <= count; ++p) {
    ListRow row = binding_.row(p);
    looks_.push_back(
        Look{row.normalFg, row.normalBg, row.selectedFg, row.selectedBg, row.level, row.icon});
    if (!binding_.text) texts_.push_back(std::move(row.text));
  }
  loaded_revision_ = binding_.list != nullptr ? binding_.list->revision() : 0;

  parent_.assign(count, 0);
  row_in_parent_.assign(count, 0);
  // Two extra slots: parents run from 0 to count, and each one's children are counted one slot
  // further on, at parent + 1.
  child_start_.assign(count + 2, 0);
  std::vector<std::uint32_t> open;  // the chain of possible parents
  for (std::size_t p = 1; p <= count; ++p) {
    std::uint32_t parent = 0;
    if (as_tree_) {
      // Entries at the same depth or deeper cannot be the parent, so they leave the chain; the
      // nearest shallower one remains. Levels 1, 3, 2 put both later entries under the first, so a
      // skipped level does no harm.
      std::int32_t depth = depthOf(looks_[p - 1].level);
      while (!open.empty() && depthOf(looks_[open.back() - 1].level) >= depth) open.pop_back();
      if (!open.empty()) parent = open.back();
      open.push_back(static_cast<std::uint32_t>(p));
    }
    parent_[p - 1] = parent;
    // The count before the increment is the number of earlier siblings, which is this entry's row.
    row_in_parent_[p - 1] = static_cast<int>(child_start_[parent + 1]++);
  }
  // Counts into starts, then each entry into its parent's run.
  for (std::size_t p = 1; p < child_start_.size(); ++p) child_start_[p] += child_start_[p - 1];
  // For levels 1, 2, 2, 1 the parents are 0, 1, 1, 0 and the counts 0, 2, 2, 0, 0, 0 become the
  // starts 0, 2, 4, 4, 4, 4. children_ is then 1, 4, 2, 3: the root's run first, then entry 1's.
  children_.resize(count);
  for (std::size_t p = 1; p <= count; ++p) {
    const std::uint32_t parent = parent_[p - 1];
    children_[child_start_[parent] + static_cast<std::uint32_t>(row_in_parent_[p - 1])] =
        static_cast<std::uint32_t>(p);
  }
  endResetModel();
}

std::string_view TreeListModel::text(std::size_t position) const {
  if (!binding_.text) return texts_[position - 1];
  // Between a change of the list and the reload that follows it, the list
  // may be shorter than what the view still shows.
  if (binding_.list == nullptr || position > binding_.list->count()) return {};
  return binding_.text(position);
}

QModelIndex TreeListModel::indexOf(std::size_t position) const {
  // Position 0 gives the invalid index, which is how Qt names the root; parent() relies on this
  // for top-level entries.
  if (position == 0 || position > looks_.size()) return {};
  return createIndex(row_in_parent_[position - 1], 0, static_cast<quintptr>(position));
}

std::size_t TreeListModel::positionOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<std::size_t>(index.internalId()) : 0;
}

QModelIndex TreeListModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  std::size_t parent_position = positionOf(parent);
  // An index from before a reload may name a position that no longer exists; the tables must not
  // be read with it.
  if (parent_position > looks_.size()) return {};
  if (static_cast<std::size_t>(row) >= childCount(parent_position)) return {};
  return createIndex(
      row, 0,
      static_cast<quintptr>(
          children_[child_start_[parent_position] + static_cast<std::uint32_t>(row)]));
}

QModelIndex TreeListModel::parent(const QModelIndex& child) const {
  std::size_t position = positionOf(child);
  if (position == 0 || position > looks_.size()) return {};
  return indexOf(parent_[position - 1]);
}

int TreeListModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  std::size_t position = positionOf(parent);
  if (position > looks_.size()) return 0;
  return static_cast<int>(childCount(position));
}

int TreeListModel::columnCount(const QModelIndex&) const {
  return 1;
}

bool TreeListModel::hasChildren(const QModelIndex& parent) const {
  std::size_t position = positionOf(parent);
  if (position == 0) return !looks_.empty();
  if (position > looks_.size()) return false;
  // A negative level marks an entry that can be expanded even while it has no children, although
  // rowCount() still reports 0 for it.
  return childCount(position) > 0 || (as_tree_ && looks_[position - 1].level < 0);
}

QVariant TreeListModel::data(const QModelIndex& index, int role) const {
  std::size_t position = positionOf(index);
  if (position == 0 || position > looks_.size()) return {};
  const Look& row = looks_[position - 1];
  switch (role) {
    case Qt::DisplayRole: {
      return shownText(text(position), show_chars_);
    }
    case Qt::ForegroundRole:
      return colourOf(row.normalFg);
    case Qt::BackgroundRole:
      return colourOf(row.normalBg);
    case kSelectedFgRole:
      return colourOf(row.selectedFg);
    case kSelectedBgRole:
      return colourOf(row.selectedBg);
    case Qt::ToolTipRole: {
      // The tip is read from the live list, which may already be shorter than the loaded rows.
      if (!binding_.tip || binding_.list == nullptr || position > binding_.list->count()) return {};
      const std::string tip = binding_.tip(position);
      if (tip.empty()) return {};
      // Always as escaped rich text: a text that looks like markup is shown
      // as written, and a long line wraps instead of widening the tip.
      return QStringLiteral("<p style='white-space:pre-wrap'>") + shownText(tip).toHtmlEscaped() +
             QStringLiteral("</p>");
    }
    case Qt::DecorationRole: {
      auto found = icons_.find(row.icon);
      // Icon 0 means no picture, whatever icons_ holds.
      if (row.icon == 0 || found == icons_.end()) return {};
      return found->second;
    }
    default:
      return {};
  }
}

Qt::ItemFlags TreeListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractItemModel::flags(index);
  // The root gets no drop flag, so empty space below the entries is no target.
  if (dropped_ && index.isValid()) flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  return flags;
}

QStringList TreeListModel::mimeTypes() const {
  return {QString::fromLatin1(kEntryMime)};
}

QMimeData* TreeListModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  // Only the first index is carried, as the model's address in decimal, a blank and the position.
  // The caller owns the returned object.
  data->setData(QString::fromLatin1(kEntryMime),
                QByteArray::number(reinterpret_cast<quintptr>(this)) + ' ' +
                    QByteArray::number(static_cast<qulonglong>(positionOf(indexes.front()))));
  return data;
}

Qt::DropActions TreeListModel::supportedDropActions() const {
  return dropped_ ? Qt::MoveAction : Qt::IgnoreAction;
}

namespace {
// The entry a drag of this model carries, 0 for anything else.
std::size_t draggedPosition(const QMimeData* data, const TreeListModel* model) {
  if (data == nullptr) return 0;
  const QList<QByteArray> parts = data->data(QString::fromLatin1(kEntryMime)).split(' ');
  // The address is only compared as a number, never followed. A position that does not parse
  // becomes 0, which also means no entry.
  if (parts.size() != 2 || parts[0] != QByteArray::number(reinterpret_cast<quintptr>(model))) {
    return 0;
  }
  return static_cast<std::size_t>(parts[1].toULongLong());
}
}  // namespace

bool TreeListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                    const QModelIndex& parent) const {
  return dropped_ && draggedPosition(data, this) != 0 && parent.isValid();
}

bool TreeListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                 const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  // Dropped on an entry, or between the children of one: that entry.
  const std::size_t target = positionOf(parent);
  const std::size_t dragged = draggedPosition(data, this);
  // An entry dropped on itself changes nothing, so the callback is not run.
  if (target != dragged) dropped_(dragged, target);
  // The program changes the list; the view must not remove the dragged row.
  return false;
}

}  // namespace vellico::ui
