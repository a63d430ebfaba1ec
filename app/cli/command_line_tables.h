// Both tables open for one command, through `data::checkOpen` as the windows open
// them (mode 0x42: read and write, deny none, so a running copy of the
// program goes on sharing them). Every warning of the data layer, and the
// store's internal-error report, becomes the command's one line of failure
// instead of a message box: a CommandError naming the data folder.
#pragma once

#include <string>

#include "data/standard_warning.h"
#include "store/internal_error.h"

namespace vellico::app {

class CommandTables {
 public:
  // `command` names the command and `where` the data folder as the user
  // knows it, for the messages; `createMissing` creates missing data files.
  // Throws CommandError.
  CommandTables(std::string_view command, std::string where, bool createMissing);
  ~CommandTables();
  CommandTables(const CommandTables&) = delete;
  CommandTables& operator=(const CommandTables&) = delete;

  const std::string& where() const { return where_; }
  // Ends the command through the warning `id` of the catalogue, with the
  // texts given; the warning's text is the failure's message.
  [[noreturn]] void fail(int id, std::string_view t1 = {}, std::string_view t2 = {}) const;

 private:
  void closeTables();

  std::string command_;
  std::string where_;
  data::WarningBoxHook previousBox_;
  store::InternalErrorHook previousInternalError_;
  bool folderOpen_ = false;
  bool bookmarkOpen_ = false;
};

}  // namespace vellico::app
