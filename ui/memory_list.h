#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vellico::ui {

// What every in-memory list shows to the controls bound to it: how many
// entries it has and a number that changes whenever an entry does, so a
// control redraws only lists that changed.
class ListBase {
 public:
  virtual ~ListBase() = default;
  virtual std::size_t count() const = 0;
  std::uint64_t revision() const { return revision_; }

 protected:
  void touch() { ++revision_; }

 private:
  std::uint64_t revision_ = 0;
};

// An ordered list of plain records addressed by position, 1 to count().
// pointer() is the position of the entry last read, written, added or found,
// so "insert after the entry last added or read" is insert(pointer() + 1, e).
// Positions outside the list are errors: get/put/remove return false and
// leave everything as it was.
template <typename Entry>
class MemoryList : public ListBase {
 public:
  std::size_t count() const override { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::size_t pointer() const { return pointer_; }

  void clear() {
    entries_.clear();
    pointer_ = 0;
    touch();
  }

  // Appends; the new entry's position becomes pointer().
  void add(const Entry& entry) {
    entries_.push_back(entry);
    pointer_ = entries_.size();
    touch();
  }

  // Inserts so that the entry has the given position; a position past the
  // end appends. Position 0 counts as 1.
  void insert(std::size_t position, const Entry& entry) { insert(position, Entry(entry)); }
  void insert(std::size_t position, Entry&& entry) {
    if (position == 0) position = 1;
    if (position > entries_.size()) position = entries_.size() + 1;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position - 1), std::move(entry));
    pointer_ = position;
    touch();
  }

  // Room for `count` entries, so that filling a long list moves none.
  void reserve(std::size_t count) { entries_.reserve(count); }

  // Copies entry `position` into `out`.
  bool get(std::size_t position, Entry& out) {
    if (!valid(position)) return false;
    out = entries_[position - 1];
    pointer_ = position;
    return true;
  }

  // Read access for controls; does not move pointer().
  // REQUIRES: 1 <= position <= count().
  const Entry& at(std::size_t position) const { return entries_[position - 1]; }

  // Replaces entry `position`.
  bool put(std::size_t position, const Entry& entry) {
    if (!valid(position)) return false;
    entries_[position - 1] = entry;
    pointer_ = position;
    touch();
    return true;
  }

  // Deletes entry `position`; the entries after it move up by one.
  bool remove(std::size_t position) {
    if (!valid(position)) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position - 1));
    pointer_ = position - 1;
    touch();
    return true;
  }

  // Sorted lists. `less` is the list's order; every entry must have been
  // added through addSorted with the same order.
  using Less = std::function<bool(const Entry&, const Entry&)>;

  // Inserts after every entry that does not sort after it, so equal entries
  // keep the order in which they came. Returns the new position.
  std::size_t addSorted(const Entry& entry, const Less& less) {
    std::size_t low = 0, high = entries_.size();
    while (low < high) {
      std::size_t mid = (low + high) / 2;
      if (less(entry, entries_[mid]))
        high = mid;
      else
        low = mid + 1;
    }
    insert(low + 1, entry);
    return low + 1;
  }

  // The position of the first entry equal to `key` under `less` (neither sorts
  // before the other), or 0 when there is none.
  std::size_t findSorted(const Entry& key, const Less& less) {
    std::size_t low = 0, high = entries_.size();
    while (low < high) {
      std::size_t mid = (low + high) / 2;
      if (less(entries_[mid], key))
        low = mid + 1;
      else
        high = mid;
    }
    if (low < entries_.size() && !less(key, entries_[low])) {
      pointer_ = low + 1;
      return low + 1;
    }
    return 0;
  }

 private:
  bool valid(std::size_t position) const { return position >= 1 && position <= entries_.size(); }

  std::vector<Entry> entries_;
  std::size_t pointer_ = 0;
};

}  // namespace vellico::ui
