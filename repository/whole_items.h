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
#include <unordered_map>
#include <vector>

namespace vellico::repository {

struct WholeItem {
  char kind = 0;           // kWholeFolderKind or kWholeBookmarkKind
  std::uint32_t link = 0;  // the record number in FOLDER or VELLIC
  std::string check;       // recordCheck() of the record when written
  std::uint32_t parent = 0;
  std::uint32_t place = 0;
  std::uint8_t root = 0;
  std::uint8_t flags = 0;
  double added = 0;
  double changed = 0;
  std::vector<std::string> parts;  // UTF-8: see whole_table.h
};

// The check of a specified record's bytes: 16 hex digits.
std::string recordCheck(std::string_view bytes);
// The check of the bookmark in VEL:RECORD (its title, address and notes:
// a move to another folder keeps its whole texts).
std::string bookmarkRecordCheck();
// The check of the folder in FOL:RECORD.
std::string folderRecordCheck();

// The item (kind, link), or nothing when there is none; `error` is set when
// the read failed.
std::optional<WholeItem> readWholeItem(char kind, std::uint32_t link, int& error);
// Replaces the item's rows by `item`'s.
int writeWholeItem(const WholeItem& item);
// Removes the item's rows; an item that is not there is no error.
int deleteWholeItem(char kind, std::uint32_t link);

// The next place to hand out, `count` of them reserved: the first is returned.
std::optional<std::uint32_t> takePlaces(std::uint32_t count, int& error);

struct WholeItems {
  std::unordered_map<std::uint32_t, WholeItem> folders;
  std::unordered_map<std::uint32_t, WholeItem> bookmarks;
};
// Every item, in one pass over the table.
int readAllWholeItems(WholeItems& items, bool foldersOnly = false);

// A text part as it may be stored: without the separators.
std::string storablePart(std::string_view utf8);

}  // namespace vellico::repository
