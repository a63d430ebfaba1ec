// The bookmark form, the folder form or the capture window over a few
// sample records in a temporary folder, to look at:
//   tools/screenshot.sh -w "Record Will Be Changed  (Example page)" bookmark.png
//       <build>/tests/app_tree/tree_and_forms_preview bookmark     (one command)
//   tools/screenshot.sh -w "Record Will Be Changed  (Work)" folder.png ... folder
//   tools/screenshot.sh -w Vellico capture.png ... capture
#include <stdlib.h>

#include <QApplication>
#include <QClipboard>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/bookmark_form.h"
#include "app/capture_window.h"
#include "app/folder_form.h"
#include "app/global_state.h"
#include "data/check_open.h"
#include "data/table_declarations.h"
#include "store/operations.h"

namespace {

using namespace vellico;

void addFolder(std::string_view name) {
  data::folFolder() = name;
  store::Add(data::folderTable);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string_view which = argc > 1 ? argv[1] : "bookmark";
  std::string pattern = (std::filesystem::temp_directory_path() / "tree-preview-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path folder = pattern;
  std::filesystem::current_path(folder);

  app::GlobalState& g = app::globals();
  data::checkOpen(data::folderTable, 1);
  ++g.folderUsed;
  data::checkOpen(data::bookmarkTable, 1);
  ++g.bookmarkUsed;
  for (const char* name : {"Work", "Home", "Recipes", "Travel", "Music", "Reading"}) {
    addFolder(name);
  }
  data::bookmarkRecord.fill(' ');
  data::velTitle() = "Example page";
  data::velFolder() = "Work";
  data::velAddress() = "https://www.example.org/articles/2026/12/a-longer-address-to-wrap";
  data::velNotes() = "Notes kept with the bookmark:\nread on Fridays.";
  store::Add(data::bookmarkTable);

  if (which == "folder") {
    data::folFolder() = "Work";
    store::GetByKey(data::folderTable, data::folKeyFolder);
    g.globalRequest = app::Request::kChange;
    app::updateFolder();
  } else if (which == "capture") {
    QGuiApplication::clipboard()->setText("https://www.example.org/copied");
    app::getTitle();
  } else {
    g.globalRequest = app::Request::kChange;
    app::updateBookmarks();
  }
  store::Close(data::folderTable);
  store::Close(data::bookmarkTable);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  return 0;
}
