/*
 * Folds the find text and the bookmark texts with one shared function, so that matching is then
 * plain substring search. The index copies folded texts into large blocks and keeps views into
 * them, an entry's number being the view's position. A find tests all views, or just the last
 * result when the new words narrow the last ones. Adding or forgetting an entry drops that
 * shortcut, since the kept result describes the entries as they were.
 */
#include "app/find/bookmark_find.h"

#include <algorithm>

#include "runtime/fixed_text.h"
#include "runtime/locale_tables.h"

#if defined(VELLICO_FOLD_REFERENCES)
#include "repository/field_text.h"
#endif

namespace vellico::app {
namespace {

// Between the texts of a folded bookmark; words never hold it.
constexpr char kSeparator = '\x01';

// The folded texts are kept in blocks of this size (a longer text gets a
// block of its own).
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

// The cast matters where char is signed: bytes from 0x80 up would count as negative there and
// split words at accented letters.
bool separatesWords(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

void appendFolded(std::string& out, std::string_view text) {
  text = runtime::trimTrailingBlanks(text);
#if defined(VELLICO_FOLD_REFERENCES)
  // Characters that 1252 cannot hold are references; their letter case is
  // folded on the characters themselves.
  std::string referencesFolded;
  if (text.find("&#x") != std::string_view::npos) {
    referencesFolded = platform::lowerCaseReferences(text);
    text = referencesFolded;
  }
#endif
  // The table once per text: a rebuild folds every bookmark's notes.
  const auto& lower = runtime::localeTables().lower;
  for (const char c : text) out.push_back(static_cast<char>(lower[static_cast<std::uint8_t>(c)]));
}

}  // namespace

FindWords::FindWords(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && separatesWords(text[at])) ++at;
    std::size_t end = at;
    while (end < text.size() && !separatesWords(text[end])) ++end;
    if (end > at) {
      std::string word;
      appendFolded(word, text.substr(at, end - at));  // a word holds no blank
      words_.push_back(std::move(word));
    }
    at = end;
  }
  // Equal lengths keep the order typed: "a news radio" becomes "radio", "news", "a".
  std::stable_sort(words_.begin(), words_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

bool FindWords::matches(const BookmarkTexts& texts) const {
  return matchesFolded(foldedFindText(texts));
}

bool FindWords::matchesFolded(std::string_view folded) const {
  return std::all_of(words_.begin(), words_.end(), [folded](const std::string& word) {
    return folded.find(word) != std::string_view::npos;
  });
}

// With "new" found earlier, "news radio" narrows it because "new" lies in "news"; going back from
// "news" to "new" does not, and the next find reads every entry again.
bool FindWords::narrows(const FindWords& earlier) const {
  return std::all_of(
      earlier.words_.begin(), earlier.words_.end(), [this](const std::string& earlierWord) {
        return std::any_of(words_.begin(), words_.end(), [&](const std::string& word) {
          return word.find(earlierWord) != std::string::npos;
        });
      });
}

std::string foldedFindText(const BookmarkTexts& texts) {
  const std::string_view parts[] = {
      runtime::trimTrailingBlanks(texts.title), runtime::trimTrailingBlanks(texts.address),
      runtime::trimTrailingBlanks(texts.notes), runtime::trimTrailingBlanks(texts.folder),
      runtime::trimTrailingBlanks(texts.shownAddress)};
  std::string folded;
  // The 4 counts the separators between the five parts.
  folded.reserve(parts[0].size() + parts[1].size() + parts[2].size() + parts[3].size() +
                 parts[4].size() + 4);
  for (const std::string_view part : parts) {
    // Most addresses show as stored: no separator for an empty shown one.
    if (&part == &parts[4] && part.empty()) break;
    if (&part != &parts[0]) folded.push_back(kSeparator);
    appendFolded(folded, part);
  }
  return folded;
}

// The views go together with the blocks they point into. lastWords_ may keep its old value, as
// find() reads it only while lastValid_ is set.
void BookmarkFindIndex::clear() {
  folded_.clear();
  blocks_.clear();
  blockSizes_.clear();
  blockUsed_ = 0;
  lastMatches_.clear();
  lastValid_ = false;
}

void BookmarkFindIndex::reserve(std::size_t count) {
  folded_.reserve(count);
}

std::size_t BookmarkFindIndex::add(const BookmarkTexts& texts) {
  const std::string text = foldedFindText(texts);
  // blockUsed_ never exceeds the last block's size, so the unsigned subtraction cannot wrap. With
  // 1048000 of 1048576 bytes used, a text of 600 bytes opens a new block and the 576 left over
  // stay unused.
  if (blocks_.empty() || blockSizes_.back() - blockUsed_ < text.size()) {
    const std::size_t size = std::max(kBlockSize, text.size());
    // When blocks_ grows it moves the pointers, not the characters, so the views in folded_ stay
    // valid.
    blocks_.push_back(std::make_unique<char[]>(size));
    blockSizes_.push_back(size);
    blockUsed_ = 0;
  }
  char* const at = blocks_.back().get() + blockUsed_;
  std::copy(text.begin(), text.end(), at);
  blockUsed_ += text.size();
  folded_.emplace_back(at, text.size());
  lastValid_ = false;
  return folded_.size() - 1;
}

void BookmarkFindIndex::forget(std::size_t n) {
  if (n >= folded_.size()) return;
  // No word is empty: an empty text matches no find.
  folded_[n] = {};
  lastValid_ = false;
}

// The reference returned is to lastMatches_, so the next find() or clear() changes what the caller
// holds. Both branches yield ascending numbers.
const std::vector<std::size_t>& BookmarkFindIndex::find(const FindWords& words) {
  // A separate vector, because the narrowed search reads lastMatches_ while this one fills.
  std::vector<std::size_t> matches;
  if (lastValid_ && words.narrows(lastWords_)) {
    for (const std::size_t n : lastMatches_) {
      if (words.matchesFolded(folded_[n])) matches.push_back(n);
    }
  } else {
    for (std::size_t n = 0; n < folded_.size(); ++n) {
      if (words.matchesFolded(folded_[n])) matches.push_back(n);
    }
  }
  lastMatches_ = std::move(matches);
  lastWords_ = words;
  lastValid_ = true;
  return lastMatches_;
}

// Counts whole blocks, filled or not, and the room reserved for views; the last result is left
// out.
std::size_t BookmarkFindIndex::textBytes() const {
  std::size_t bytes = folded_.capacity() * sizeof(std::string_view);
  for (const std::size_t size : blockSizes_) bytes += size;
  return bytes;
}

}  // namespace vellico::app
