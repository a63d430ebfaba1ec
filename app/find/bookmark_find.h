// Finding bookmarks by the words of a find text: a bookmark matches when
// every word is found, ignoring letter case, in its title, its address (as
// stored or as shown decoded), its notes or its folder's name. Texts are field texts, as the tables
// hold them (1252 bytes, references for other characters); letter case follows the runtime's locale
// tables, and in builds with the desktop layer the Unicode case of the characters that references
// stand for.
//
//   BookmarkFindIndex index;                  // kept in memory
//   index.add({title, address, notes, folder});
//   for (std::size_t n : index.find(FindWords("news radio"))) ...
//
// Needs no window and no table: the command line uses it as the tree does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellico::app {

// The texts of one bookmark that a find looks at; trailing blanks may stay.
struct BookmarkTexts {
  std::string_view title;
  std::string_view address;
  std::string_view notes;
  std::string_view folder;
  // The address as a person reads it (decoded host and path), when that
  // differs from the stored one; empty otherwise.
  std::string_view shownAddress = {};
};

// The words of a find text: split at blanks and control characters, folded
// to lower case. No words: everything matches.
class FindWords {
 public:
  FindWords() = default;
  explicit FindWords(std::string_view text);

  bool empty() const { return words_.empty(); }
  const std::vector<std::string>& words() const { return words_; }

  // Whether every word is in one of the texts.
  bool matches(const BookmarkTexts& texts) const;
  // The same on a text made by foldedFindText().
  bool matchesFolded(std::string_view folded) const;
  // Whether whatever matches these words also matches `earlier`'s (each of
  // its words lies within one of these): a find can then look only at what
  // the earlier one found, as typing on does.
  bool narrows(const FindWords& earlier) const;

 private:
  std::vector<std::string> words_;  // longest first: it rules out most
};

// The bookmark's texts as one lower-cased text for FindWords::matchesFolded:
// each without its trailing blanks, with a separator no word holds between
// them, so that no word is found across two texts.
std::string foldedFindText(const BookmarkTexts& texts);

// Bookmarks kept in memory for finding as you type: one folded text each,
// numbered from 0 in the order added. The caller keeps whatever it shows
// beside the numbers.
class BookmarkFindIndex {
 public:
  void clear();
  void reserve(std::size_t count);
  // Returns the new entry's number.
  std::size_t add(const BookmarkTexts& texts);
  // Entry `n` matches nothing from now on (its bookmark went or was added
  // again with new texts); the numbers of the others stay.
  void forget(std::size_t n);
  std::size_t size() const { return folded_.size(); }

  // The numbers of the entries that match, in the order added. A find whose
  // words narrow the last one's looks only at the last one's results.
  const std::vector<std::size_t>& find(const FindWords& words);

  // The memory the folded texts take, in bytes (for the benchmark).
  std::size_t textBytes() const;

 private:
  // The folded texts lie side by side in blocks that never move: a find
  // then reads memory in order, and a text costs no allocation of its own.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> blockSizes_;
  std::size_t blockUsed_ = 0;
  std::vector<std::string_view> folded_;
  FindWords lastWords_;
  std::vector<std::size_t> lastMatches_;
  bool lastValid_ = false;
};

}  // namespace vellico::app
