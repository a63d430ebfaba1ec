// A window with every kind of control the form runtime offers, to look at:
// tools/screenshot.sh gallery.png build/tests/ui/ui_gallery
// With --message it first shows a message box.
#include <QApplication>
#include <cstring>

#include "ui/memory_list.h"
#include "ui/message_box.h"
#include "ui/window.h"

using namespace vellico::ui;

namespace {

// Numbering starts at 1 because 0 is what the labels and the grey box pass as their id. Menu items
// share these numbers with the controls, so one accepted() value tells them apart.
enum Id { kTab = 1, kTitle, kNotes, kFolders, kTree, kProgress, kOk, kCancel, kMonitor, kExit };

struct Line {
  std::string text;
  std::int32_t level;
  std::int32_t fg;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--message") == 0) {
    // Needs the QApplication above. The box is answered before the window is described, and the
    // answer is not used.
    message("An error was experienced changing this record.  Do you want to try to save again?",
            "Record Update Error", MessageIcon::Exclamation, 70, kButtonCancel);
  }
  // Fixed-length fields padded with spaces and holding no terminating zero. The memcpy below takes
  // the 16 characters of the text and leaves out its zero, so title keeps 19 trailing spaces.
  char title[35], notes[200], folder[20];
  std::memset(title, ' ', sizeof title);
  std::memset(notes, ' ', sizeof notes);
  std::memset(folder, ' ', sizeof folder);
  std::memcpy(title, "Example bookmark", 16);
  // The description binds to these variables and lists, so they are declared before the window and
  // outlive it.
  std::uint8_t monitor = 1, percent = 40;
  MemoryList<std::string> folders;
  for (const char* name : {"Home", "News", "Work"}) folders.add(name);
  MemoryList<Line> lines;
  lines.add({"           Right Click to Edit or Delete", 0, -1});
  lines.add({"Home", 1, -1});
  lines.add({"Example bookmark", 2, 255});
  lines.add({"News", -1, -1});
  lines.add({"Work", 1, -1});

  WindowDescription description;
  description.title = "Form runtime gallery";
  description.width = 330;
  description.height = 170;
  description.menus = {
      {"Setup",
       {MenuItem::check(kMonitor, "Monitor Clipboard", NumberVariable::of(monitor)),
        MenuItem::item(kExit, "Exit")}}};
  // Controls marked onPage(kTab, 0) belong to the sheet's one page; the others stand beside or
  // below the sheet.
  description.controls = {
      tabSheet(kTab, {"General"}, 4, 4, 200, 130),
      fixedText(0, "Bookmark Properties", 60, 22).onPage(kTab, 0),
      prompt(0, "&Title:", 8, 37).onPage(kTab, 0),
      entry(kTitle, TextVariable::fixed(title), 35, 45, 36, 150, 13).onPage(kTab, 0),
      prompt(0, "&Notes:", 8, 53).onPage(kTab, 0),
      textBox(kNotes, TextVariable::fixed(notes), 45, 52, 150, 40).onPage(kTab, 0),
      prompt(0, "&Folder:", 8, 100).onPage(kTab, 0),
      dropList(kFolders, bindList(folders, [](const std::string& f) { return ListRow{f}; }),
               TextVariable::fixed(folder), 5, 45, 98, 90, 12)
          .onPage(kTab, 0),
      box(0, 0x808080, 210, 4, 116, 130),
      tree(kTree,
           bindList(lines,
                    [](const Line& l) {
                      // Level 0 gets no icon, level 2 gets icon 2 and the rest get icon 1, so
                      // "News" at level -1 shows the same icon as "Home" at level 1.
                      ListRow row{l.text};
                      row.level = l.level;
                      row.normalFg = l.fg;
                      row.icon = l.level == 0 ? 0 : (l.level == 2 ? 2 : 1);
                      return row;
                    }),
           213, 8, 110, 122)
          .column(800),
      progressBar(kProgress, NumberVariable::of(percent), 0, 100, 4, 140, 200, 10),
      button(kOk, "OK", 230, 140, 45, 14),
      button(kCancel, "Cancel", 280, 140, 45, 14),
  };
  Window window(description);
  // The numbers 1 and 2 are the row.icon values chosen in the tree's binding above; the two must
  // change together.
  window.setIcon(kTree, 1, "closed.ico");
  window.setIcon(kTree, 2, "opened.ico");
  window.open();
  window.select(kTree, 1);
  // OK has no effect here. Cancel and the Exit menu item ask for a close, and the loop ends once
  // that event has been taken.
  while (window.accept()) {
    if (window.accepted() == kCancel || window.accepted() == kExit) window.postClose();
  }
  window.close();
  return 0;
}
