#include "app/windows/tree_snapshot.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "app/windows/bookmark_form.h"
#include "data/table_declarations.h"
#include "repository/address_display.h"
#include "runtime/error_codes.h"
#include "runtime/error_state.h"
#include "runtime/fixed_text.h"
#include "runtime/locale_tables.h"
#include "store/operations.h"

namespace vellico::app {
namespace {

constexpr std::size_t kLineLength = 200;

using runtime::lastError;

// Folder names compare as the folder key does: ignoring letter case.
std::string folderKey(std::string_view name) {
  std::string key(runtime::trimTrailingBlanks(name));
  for (char& c : key) c = static_cast<char>(runtime::toUpper(static_cast<std::uint8_t>(c)));
  return key;
}

}  // namespace

std::string_view treeLineText(std::string_view stored) {
  return runtime::trimTrailingBlanks(stored).substr(0, kLineLength);
}

// Every folder in key order, every bookmark in record order, which within
// one folder is the order of VEL:KeyFolder.
bool TreeSnapshot::read() {
  folders_.clear();
  bookmarks_.clear();
  titles_.clear();
  details_.clear();
  findIndex_.clear();
  std::unordered_map<std::string, std::uint32_t> folderByKey;
  store::SetKey(data::folKeyFolder);
  for (;;) {
    store::Next(data::folderTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) {
      folders_.clear();
      return false;
    }
    folderByKey.emplace(folderKey(data::folFolder().text()),
                        static_cast<std::uint32_t>(folders_.size()));
    folders_.push_back(Folder{
        std::string(data::folFolder().trimmed()), store::KeyPosition(data::folKeyFolder), {}});
  }
  const auto unfiled = static_cast<std::uint32_t>(folders_.size());
  folders_.push_back(Folder{std::string(kUnfiledFolderName), {}, {}});

  // Read in record order, then set side by side per folder.
  std::vector<Bookmark> read;
  std::string readTitles;
  std::vector<std::uint32_t> perFolder(folders_.size(), 0);
  const std::int32_t records = store::Records(data::bookmarkTable);
  if (records > 0) {
    read.reserve(static_cast<std::size_t>(records));
    findIndex_.reserve(static_cast<std::size_t>(records));
  }
  store::SetFile(data::bookmarkTable);
  for (;;) {
    store::Next(data::bookmarkTable);
    if (lastError() == ErrorCode::kRecordNotAvailable) break;
    if (lastError() != 0) {
      folders_.clear();
      findIndex_.clear();
      return false;
    }
    const auto found = folderByKey.find(folderKey(data::velFolder().text()));
    const std::uint32_t folder = found != folderByKey.end() ? found->second : unfiled;
    const std::string_view address = runtime::trimTrailingBlanks(data::velAddress().text());
    const std::string_view notes = runtime::trimTrailingBlanks(data::velNotes().text());
    // An address is found as it is stored and as it is shown.
    const std::string shownAddress = platform::displayedAddressForFinding(address);
    const auto number = static_cast<std::uint32_t>(findIndex_.add(
        {data::velTitle().text(), address, notes, data::velFolder().text(), shownAddress}));
    const std::string_view title = treeLineText(data::velTitle().text());
    read.push_back(Bookmark{store::Position(data::bookmarkTable), folder, number,
                            static_cast<std::uint32_t>(readTitles.size()),
                            static_cast<std::uint32_t>(title.size()), details_.size(),
                            static_cast<std::uint32_t>(address.size()),
                            static_cast<std::uint32_t>(notes.size())});
    readTitles.append(title);
    details_.append(address);
    details_.append(notes);
    ++perFolder[folder];
  }
  std::vector<std::uint32_t> next(folders_.size(), 0);
  for (std::size_t f = 0, at = 0; f < folders_.size(); ++f) {
    next[f] = static_cast<std::uint32_t>(at);
    at += perFolder[f];
    folders_[f].bookmarks.reserve(perFolder[f]);
  }
  bookmarks_.resize(read.size());
  for (Bookmark& bookmark : read) {
    const std::uint32_t slot = next[bookmark.folder]++;
    folders_[bookmark.folder].bookmarks.push_back(slot);
    bookmarks_[slot] = std::move(bookmark);
  }
  read = {};
  titles_.reserve(readTitles.size());
  for (Bookmark& bookmark : bookmarks_) {
    const std::string_view title =
        std::string_view(readTitles).substr(bookmark.titleAt, bookmark.titleLength);
    bookmark.titleAt = static_cast<std::uint32_t>(titles_.size());
    titles_.append(title);
  }
  order(byTitle_);
  return true;
}

void TreeSnapshot::order(bool byTitle) {
  byTitle_ = byTitle;
  for (Folder& folder : folders_) {
    if (byTitle_) {
      std::stable_sort(folder.bookmarks.begin(), folder.bookmarks.end(),
                       [this](std::uint32_t a, std::uint32_t b) {
                         return runtime::compareTextUpper(titleOf(bookmarks_[a]),
                                                          titleOf(bookmarks_[b])) < 0;
                       });
    } else {
      std::sort(folder.bookmarks.begin(), folder.bookmarks.end());
    }
  }
}

std::size_t TreeSnapshot::folderAt(std::string_view position) const {
  if (folders_.empty()) return 0;
  if (position.empty()) return unfiled();
  for (std::size_t f = 0; f < unfiled(); ++f) {
    if (folders_[f].position == position) return f;
  }
  return folders_.size();
}

const TreeSnapshot::Bookmark* TreeSnapshot::bookmarkAt(std::string_view position) const {
  for (const Bookmark& bookmark : bookmarks_) {
    if (bookmark.position == position) return &bookmark;
  }
  return nullptr;
}

std::size_t TreeSnapshot::folderOfBookmark(std::string_view position) const {
  const Bookmark* bookmark = bookmarkAt(position);
  return bookmark != nullptr ? bookmark->folder : folders_.size();
}

std::vector<char> TreeSnapshot::matches(const FindWords& words) {
  std::vector<char> found;
  if (words.empty()) return found;
  found.assign(findIndex_.size(), 0);
  for (const std::size_t n : findIndex_.find(words)) found[n] = 1;
  return found;
}

}  // namespace vellico::app
