// The bookmark form, the folder form or the capture window over a few
// sample records in a temporary folder, to look at:
//   tools/screenshot.sh -w "Record Will Be Changed  (Example page)" bookmark.png
//       <build>/tests/app/windows/tree/tree_and_forms_preview bookmark     (one command)
//   tools/screenshot.sh -w "Record Will Be Changed  (Work)" folder.png ... folder
//   tools/screenshot.sh -w Vellico capture.png ... capture
// VELLICO_PREVIEW_POINTS=N shows them at an N-point font. With "tree" it shows the tree in a window
// of the main window's size, with the folder Work expanded (closed.ico and opened.ico from the
// current directory, as the program reads them). With "seed" it leaves the sample tables in the
// current directory instead, for a look at the program's own tree.
#include <stdlib.h>

#include <QApplication>
#include <QClipboard>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/windows/bookmark_form.h"
#include "app/windows/capture_window.h"
#include "app/windows/desktop_hooks.h"
#include "app/windows/folder_form.h"
#include "app/windows/global_state.h"
#include "app/windows/relation_tree.h"
#include "data/check_open.h"
#include "data/table_declarations.h"
#include "repository/bookmark_repository.h"
#include "store/operations.h"
#include "ui/window.h"

namespace {

using namespace vellico;

void addFolder(std::string_view name) {
  data::folFolder() = name;
  store::Add(data::folderTable);
}

void showTree(repository::BookmarkRepository& repository) {
  app::RelationTree tree([](std::string_view) {});
  tree.attach(repository);
  ui::WindowDescription description;
  description.title = "Vellico";
  description.width = 157;
  description.height = 201;
  description.controls = {tree.control(1)};
  ui::Window window(description);
  tree.loadFolders(window);
  window.open();
  tree.configure(window);
  tree.loadLevel(window, tree.entries().count());  // Work, the last folder
  while (window.accept()) {
    if (window.event() == ui::Event::GainFocus) tree.refreshOnFocus(window);
    tree.handleEvent(window);
  }
  window.close();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // VELLICO_PREVIEW_POINTS=9 shows the windows at that font size.
  if (const char* points = std::getenv("VELLICO_PREVIEW_POINTS"); points && std::atoi(points) > 0) {
    QFont font = QApplication::font();
    font.setPointSize(std::atoi(points));
    QApplication::setFont(font);
  }
  vellico::data::setWarningBoxHook(vellico::app::showWarningBox);
  const std::string_view which = argc > 1 ? argv[1] : "bookmark";
  std::filesystem::path folder;
  const std::filesystem::path program = std::filesystem::current_path();
  if (which != "seed") {
    std::string pattern = (std::filesystem::temp_directory_path() / "tree-preview-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    folder = pattern;
    std::filesystem::current_path(folder);
    for (const char* icon : {"closed.ico", "opened.ico"}) {
      std::error_code ignored;
      std::filesystem::copy_file(program / icon, folder / icon, ignored);
    }
  }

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
  data::velTitle() = "Second page";
  store::Add(data::bookmarkTable);
  data::velTitle() = "Weekend plans";
  data::velFolder() = "Travel";
  store::Add(data::bookmarkTable);

  auto opened = repository::BookmarkRepository::open({}, repository::OpenMode::kReadWriteCreate);
  if (!opened.ok()) return 3;
  repository::BookmarkRepository& repository = **opened.value;
  if (which == "seed") {
    // Nothing to show: the tables stay for the program.
  } else if (which == "tree") {
    showTree(repository);
  } else if (which == "folder") {
    const auto snapshot = repository.load();
    if (!snapshot.ok()) return 3;
    for (const repository::Folder& f : snapshot.value->folders) {
      if (f.name != QLatin1String("Work")) continue;
      app::runFolderForm(repository, f, app::folderChoicesOf(*snapshot.value));
    }
  } else if (which == "capture") {
    QGuiApplication::clipboard()->setText("https://www.example.org/copied");
    app::openCaptureWindow("https://www.example.org/copied");
  } else {
    const auto snapshot = repository.load();
    if (!snapshot.ok() || snapshot.value->bookmarks.empty()) return 3;
    app::runBookmarkForm(repository, snapshot.value->bookmarks.front(),
                         app::folderChoicesOf(*snapshot.value));
  }
  opened.value->reset();
  store::Close(data::folderTable);
  store::Close(data::bookmarkTable);
  if (!folder.empty()) {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
  }
  return 0;
}
