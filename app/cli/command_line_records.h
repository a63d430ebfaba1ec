// Reading the bookmark and folder tables for the commands, through the same
// keys the tree reads them by. A read error ends the command through
// warning 35, as it ends the tree's loading.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/cli/command_line_tables.h"

namespace vellico::app {

// One bookmark's fields as stored (the program's ANSI bytes), without their
// trailing blanks.
struct StoredBookmark {
  std::string folder;
  std::string title;
  std::string address;
  std::string notes;
};

using BookmarkVisitor = std::function<void(const StoredBookmark&)>;

// Every bookmark: folder by folder in the order of the folder key, as the
// tree shows them, then those filed under no folder in record order.
void forEachBookmark(const CommandTables& tables, const BookmarkVisitor& visit);

// The bookmarks whose folder is `folder` (stored form), letter case aside.
void forEachBookmarkIn(const CommandTables& tables, std::string_view folder,
                       const BookmarkVisitor& visit);

// The stored name of the folder called `folder` (letter case aside), if any.
std::optional<std::string> storedFolderName(const CommandTables& tables, std::string_view folder);

}  // namespace vellico::app
