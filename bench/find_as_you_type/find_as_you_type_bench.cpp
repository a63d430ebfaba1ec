// Find as you type at the size the program must stay instant at: the
// program's two data files with 100,000 bookmarks over 1,000 folders (made
// by --create), then the main window's tree over them (--measure): the
// rebuild that reads both tables into memory, and for each keystroke of a
// typed word the filter and the tree's update, painted. Memory is the
// process's peak resident size.
//
//   QT_QPA_PLATFORM=offscreen find_as_you_type_bench --create DIR [--bookmarks N --folders N]
//   QT_QPA_PLATFORM=offscreen find_as_you_type_bench --measure DIR [--word TEXT]
//
// --measure prints one line per keystroke and the RESULT lines
//   RESULT find_keystroke store=<slowest keystroke, ms> unit=ms
//   RESULT find_memory store=<peak resident, MB> unit=MB
#include <unistd.h>

#include <QApplication>
#include <QTreeView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/windows/relation_tree.h"
#include "bench/comparison/bookmark_data.h"
#include "data/check_open.h"
#include "data/table_declarations.h"
#include "repository/bookmark_repository.h"
#include "runtime/error_state.h"
#include "store/operations.h"
#include "store/transaction_frame.h"
#include "ui/window.h"

namespace {

using namespace vellico;
using Clock = std::chrono::steady_clock;

constexpr int kTree = 1;
// Bookmarks added per transaction while the files are made.
constexpr int kBatch = 5000;

int lastError() {
  return runtime::errorState().code();
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Peak resident size of this process in MB (VmHWM).
double peakResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

int create(int bookmarks, int folders) {
  data::checkOpen(data::folderTable, 1);
  data::checkOpen(data::bookmarkTable, 1);
  store::TableDeclaration* const tables[] = {&data::folderTable, &data::bookmarkTable};
  if (store::beginTransaction(2, tables) != 0) return 1;
  for (int f = 0; f < folders; ++f) {
    data::folFolder() = bench::folderName(f);
    store::Add(data::folderTable);
    if (lastError() != 0) return 1;
  }
  for (int i = 0; i < bookmarks; ++i) {
    if (i > 0 && i % kBatch == 0) {
      if (store::commitTransaction() != 0 || store::beginTransaction(2, tables) != 0) return 1;
    }
    const bench::Bookmark b = bench::bookmarkAt(i, folders);
    data::bookmarkRecord.fill(' ');
    data::velTitle() = b.title;
    data::velFolder() = b.folder;
    data::velAddress() = b.address;
    data::velNotes() = b.notes;
    store::Add(data::bookmarkTable);
    if (lastError() != 0) return 1;
  }
  if (store::commitTransaction() != 0) return 1;
  store::Close(data::bookmarkTable);
  store::Close(data::folderTable);
  std::printf("  made %d bookmarks over %d folders\n", bookmarks, folders);
  return 0;
}

int measure(const std::string& word) {
  data::checkOpen(data::folderTable, 1);
  data::checkOpen(data::bookmarkTable, 1);
  app::RelationTree tree([](std::string_view) {});
  auto opened = repository::BookmarkRepository::open({}, repository::OpenMode::kReadWriteCreate);
  if (!opened.ok()) return 1;
  tree.attach(**opened.value);
  ui::WindowDescription description;
  description.title = "Vellico";
  description.width = 157;
  description.height = 201;
  description.controls = {tree.control(kTree)};
  ui::Window window(description);

  const Clock::time_point loadStart = Clock::now();
  tree.loadFolders(window);
  window.open();
  window.display(kTree);
  QApplication::processEvents();
  const double loadMs = millisecondsSince(loadStart);
  std::printf("  %-26s %10.1f ms  (%zu bookmarks read into memory; peak %.1f MB so far)\n",
              "rebuild from the tables", loadMs, tree.keptBookmarks(), peakResidentMb());

  auto* view = static_cast<QTreeView*>(window.widget(kTree));
  double slowest = 0;
  // Typed letter by letter, then taken back letter by letter as a user
  // correcting it would, then cleared.
  std::vector<std::string> texts;
  for (std::size_t n = 1; n <= word.size(); ++n) texts.push_back(word.substr(0, n));
  for (std::size_t n = word.size(); n-- > 1;) texts.push_back(word.substr(0, n));
  texts.emplace_back();
  for (const std::string& text : texts) {
    const Clock::time_point start = Clock::now();
    tree.setFindText(window, text);
    const double filterMs = millisecondsSince(start);
    window.display(kTree);  // the list into the view, expansions set
    const double listMs = millisecondsSince(start) - filterMs;
    QApplication::processEvents();  // what the view does once the program waits again
    view->doItemsLayout();          // the view lays out what it shows
    view->viewport()->repaint();
    const double ms = millisecondsSince(start);
    slowest = std::max(slowest, ms);
    std::printf("  keystroke %-16s %10.1f ms  (%zu lines; filter %.1f, view's list %.1f)\n",
                ("\"" + text + "\"").c_str(), ms, tree.entries().count(), filterMs, listMs);
  }
  const double memory = peakResidentMb();
  std::printf("  %-26s %10.1f MB\n", "peak resident", memory);
  std::printf("RESULT find_keystroke store=%.1f unit=ms\n", slowest);
  std::printf("RESULT find_memory store=%.1f unit=MB\n", memory);
  std::printf("RESULT find_rebuild store=%.1f unit=ms\n", loadMs);
  window.close();
  store::Close(data::bookmarkTable);
  store::Close(data::folderTable);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  std::string mode, folder, word = "garden";
  int bookmarks = 100000, folders = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    if (option == "--create" || option == "--measure") {
      mode = option;
      folder = argv[i + 1];
    } else if (option == "--bookmarks") {
      bookmarks = std::atoi(argv[i + 1]);
    } else if (option == "--folders") {
      folders = std::atoi(argv[i + 1]);
    } else if (option == "--word") {
      word = argv[i + 1];
    }
  }
  if (mode.empty() || folder.empty() || bookmarks <= 0 || folders <= 0) {
    std::fprintf(stderr, "usage: find_as_you_type_bench --create|--measure DIR [options]\n");
    return 2;
  }
  std::filesystem::create_directories(folder);
  if (::chdir(folder.c_str()) != 0) return 2;
  return mode == "--create" ? create(bookmarks, folders) : measure(word);
}
