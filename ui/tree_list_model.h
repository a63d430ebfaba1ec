#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ui/window_description.h"

namespace vellico::ui {

// Shows an in-memory list in a view. As a tree, each entry is the child of
// the nearest entry before it with a smaller level; entries of level 0 and 1
// are top-level. An entry whose level is negative reports children even when
// none are in the list, so the view draws its expand box. Model indexes carry
// the entry's list position as their internal id.
class TreeListModel : public QAbstractItemModel {
 public:
  // Roles for the selected-entry colours, read by the row delegate.
  static constexpr int kSelectedFgRole = Qt::UserRole + 1;
  static constexpr int kSelectedBgRole = Qt::UserRole + 2;

  TreeListModel(ListBinding binding, bool as_tree, std::size_t show_chars, QObject* parent);

  // Re-reads the whole list (after it changed).
  void reload();
  std::uint64_t loadedRevision() const { return loaded_revision_; }

  void setIcon(int number, const QIcon& icon) { icons_[number] = icon; }

  // Lets entries be dragged within the view; `dropped` hears of each drop
  // (the entry dragged, the entry it was dropped on) and the list itself is
  // left for the program to change.
  using DropHandler = std::function<void(std::size_t dragged, std::size_t target)>;
  void acceptDrops(DropHandler dropped) { dropped_ = std::move(dropped); }

  std::size_t entryCount() const { return looks_.size(); }
  // Entry `position`'s level and text as shown. REQUIRES: 1 <= position <= entryCount().
  std::int32_t level(std::size_t position) const { return looks_[position - 1].level; }
  std::string_view text(std::size_t position) const;
  QModelIndex indexOf(std::size_t position) const;
  static std::size_t positionOf(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDropActions() const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 private:
  // A row as the view shows it, but for its text: a long list is read
  // into these small records at each change, its texts only when drawn.
  struct Look {
    std::int32_t normalFg = -1;
    std::int32_t normalBg = -1;
    std::int32_t selectedFg = -1;
    std::int32_t selectedBg = -1;
    std::int32_t level = 1;
    int icon = 0;
  };

  std::size_t childCount(std::size_t position) const {
    return child_start_[position + 1] - child_start_[position];
  }

  ListBinding binding_;
  bool as_tree_;
  std::size_t show_chars_;
  std::uint64_t loaded_revision_ = 0;
  std::vector<Look> looks_;
  // The texts, copied, of a binding that does not keep them.
  std::vector<std::string> texts_;
  // parent_[p - 1]: position of entry p's parent (0: top level);
  // row_in_parent_[p - 1]: its row under that parent.
  std::vector<std::uint32_t> parent_;
  std::vector<int> row_in_parent_;
  // The children of entry p (0: the top level) are
  // children_[child_start_[p]] up to children_[child_start_[p + 1]].
  std::vector<std::uint32_t> child_start_;
  std::vector<std::uint32_t> children_;
  std::map<int, QIcon> icons_;
  DropHandler dropped_;
};

}  // namespace vellico::ui
