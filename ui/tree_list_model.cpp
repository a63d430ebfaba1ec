#include "ui/tree_list_model.h"

#include <QBrush>
#include <QColor>
#include <cstdlib>

#include "ui/shown_text.h"

namespace vellico::ui {
namespace {

QVariant colourOf(std::int32_t value) {
  if (value == -1) return {};
  auto bits = static_cast<std::uint32_t>(value);
  return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                static_cast<int>((bits >> 16) & 0xFF));
}

// Level 0 lines sit at the top like folders do.
std::int32_t depthOf(std::int32_t level) {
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
  rows_.clear();
  std::size_t count = binding_.list != nullptr ? binding_.list->count() : 0;
  rows_.reserve(count);
  for (std::size_t p = 1; p <= count; ++p) rows_.push_back(binding_.row(p));
  loaded_revision_ = binding_.list != nullptr ? binding_.list->revision() : 0;

  parent_.assign(count, 0);
  row_in_parent_.assign(count, 0);
  children_.assign(count + 1, {});
  std::vector<std::size_t> open;  // the chain of possible parents
  for (std::size_t p = 1; p <= count; ++p) {
    std::size_t parent = 0;
    if (as_tree_) {
      std::int32_t depth = depthOf(rows_[p - 1].level);
      while (!open.empty() && depthOf(rows_[open.back() - 1].level) >= depth) open.pop_back();
      if (!open.empty()) parent = open.back();
      open.push_back(p);
    }
    parent_[p - 1] = parent;
    row_in_parent_[p - 1] = static_cast<int>(children_[parent].size());
    children_[parent].push_back(p);
  }
  endResetModel();
}

const std::vector<std::size_t>& TreeListModel::childrenOf(std::size_t position) const {
  return children_[position];
}

QModelIndex TreeListModel::indexOf(std::size_t position) const {
  if (position == 0 || position > rows_.size()) return {};
  return createIndex(row_in_parent_[position - 1], 0, static_cast<quintptr>(position));
}

std::size_t TreeListModel::positionOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<std::size_t>(index.internalId()) : 0;
}

QModelIndex TreeListModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  std::size_t parent_position = positionOf(parent);
  if (parent_position > rows_.size()) return {};
  const auto& children = childrenOf(parent_position);
  if (static_cast<std::size_t>(row) >= children.size()) return {};
  return createIndex(row, 0, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

QModelIndex TreeListModel::parent(const QModelIndex& child) const {
  std::size_t position = positionOf(child);
  if (position == 0 || position > rows_.size()) return {};
  return indexOf(parent_[position - 1]);
}

int TreeListModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  std::size_t position = positionOf(parent);
  if (position > rows_.size()) return 0;
  return static_cast<int>(childrenOf(position).size());
}

int TreeListModel::columnCount(const QModelIndex&) const {
  return 1;
}

bool TreeListModel::hasChildren(const QModelIndex& parent) const {
  std::size_t position = positionOf(parent);
  if (position == 0) return !rows_.empty();
  if (position > rows_.size()) return false;
  return !childrenOf(position).empty() || (as_tree_ && rows_[position - 1].level < 0);
}

QVariant TreeListModel::data(const QModelIndex& index, int role) const {
  std::size_t position = positionOf(index);
  if (position == 0 || position > rows_.size()) return {};
  const ListRow& row = rows_[position - 1];
  switch (role) {
    case Qt::DisplayRole: {
      return shownText(row.text, show_chars_);
    }
    case Qt::ForegroundRole:
      return colourOf(row.normalFg);
    case Qt::BackgroundRole:
      return colourOf(row.normalBg);
    case kSelectedFgRole:
      return colourOf(row.selectedFg);
    case kSelectedBgRole:
      return colourOf(row.selectedBg);
    case Qt::DecorationRole: {
      auto found = icons_.find(row.icon);
      if (row.icon == 0 || found == icons_.end()) return {};
      return found->second;
    }
    default:
      return {};
  }
}

}  // namespace vellico::ui
