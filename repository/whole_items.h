// The items of the WHOLE table (repository/whole_table.h) as values: read,
// written and deleted whole, pieces and all, and the check that tells a
// specified record from one changed behind the table's back.
//
// Every function works on the open WHOLE table and reports a failure as the
// store's error code (0 for success); the error state then says more.
// Writes REQUIRE a transaction that holds WHOLE.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellico::repository {

struct WholeItem {
  char kind = 0;            // kWholeFolderKind or kWholeBookmarkKind
  std::uint32_t link = 0;   // the record number in FOLDER or VELLIC
  std::uint64_t check = 0;  // of the record when written, in the way `flags` says
  std::uint32_t parent = 0;
  std::uint32_t place = 0;
  std::uint8_t root = 0;
  std::uint8_t flags = 0;
  double added = 0;
  double changed = 0;
  std::vector<std::string> parts;  // UTF-8: see whole_table.h
};

// Only in memory, never written: WHL:CHECK held no readable number, so the
// item matches no record.
inline constexpr std::uint8_t kWholeCheckUnreadable = 0x80;

// The check of the bookmark in VEL:RECORD (its title, address and notes:
// a move to another folder keeps its whole texts), over the fields'
// meaningful bytes (kWholeTrimmedCheck) or, for `trimmed` false, over every
// byte as the first version wrote it.
std::uint64_t bookmarkRecordCheck(bool trimmed = true);
// The same from the record's fields already without their trailing blanks.
std::uint64_t bookmarkFieldsCheck(std::string_view title, std::string_view address,
                                  std::string_view notes);
// The check of the folder in FOL:RECORD.
std::uint64_t folderRecordCheck(bool trimmed = true);
// Whether an item's `check`, written with `flags`, is the record's: the
// record was not changed by a program that does not know the items.
bool bookmarkRecordMatches(std::uint64_t check, std::uint8_t flags);
bool folderRecordMatches(std::uint64_t check, std::uint8_t flags);

// Fills the WHOLE record buffer with the key (kind, link, piece) and every
// other field blank or zero, as a row is made or looked up.
void setWholeRowKey(char kind, std::uint32_t link, std::uint32_t piece);

// The item (kind, link), or nothing when there is none; `error` is set when
// the read failed.
std::optional<WholeItem> readWholeItem(char kind, std::uint32_t link, int& error);
// Replaces the item's rows by `item`'s.
int writeWholeItem(const WholeItem& item);
// Removes the item's rows; an item that is not there is no error.
int deleteWholeItem(char kind, std::uint32_t link);

// The next place to hand out, `count` of them reserved: the first is returned.
std::optional<std::uint32_t> takePlaces(std::uint32_t count, int& error);

struct WholeItems;

// The items of one kind as read in one pass: heads by link, their texts in
// one buffer.
class WholeItemList {
 public:
  struct Head {
    std::uint32_t link = 0;
    std::uint32_t parent = 0;
    std::uint32_t place = 0;
    std::uint8_t root = 0;
    std::uint8_t flags = 0;
    std::uint64_t check = 0;
    double added = 0;
    double changed = 0;
    std::uint32_t textAt = 0;  // its parts in texts(), each ended by kWholePartEnd
    std::uint32_t textLength = 0;
    std::uint32_t length = 0;  // of its texts in all pieces, as the head says
  };

  // The item linked to `link`, or null. Fastest when asked in link order.
  const Head* find(std::uint32_t link) const;
  // Part `index` of the item's texts (see whole_table.h); empty when absent.
  std::string_view part(const Head& head, std::size_t index) const;
  std::size_t size() const { return heads_.size(); }
  const std::vector<Head>& heads() const { return heads_; }
  void clear();

 private:
  friend int readAllWholeItems(WholeItems& items, bool foldersOnly);
  std::vector<Head> heads_;  // by link
  std::string texts_;
  mutable std::size_t next_ = 0;  // where the last find left off
};

struct WholeItems {
  WholeItemList folders;
  WholeItemList bookmarks;
};
// Every item, in one pass over the table.
int readAllWholeItems(WholeItems& items, bool foldersOnly = false);

// A text part as it may be stored: without the separators.
std::string storablePart(std::string_view utf8);

}  // namespace vellico::repository
