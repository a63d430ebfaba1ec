#include "app/windows/main_procedure.h"

#include <QLineEdit>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "app/windows/about_window.h"
#include "app/windows/bookmark_exchange_window.h"
#include "app/windows/capture_settings.h"
#include "app/windows/capture_window.h"
#include "app/windows/clipboard_monitor.h"
#include "app/windows/email_setup_window.h"
#include "app/windows/global_state.h"
#include "app/windows/help_viewer.h"
#include "app/windows/launching.h"
#include "app/windows/main_window_description.h"
#include "app/windows/main_window_settings.h"
#include "app/windows/procedure_frame.h"
#include "app/windows/profile_settings.h"
#include "app/windows/relation_tree.h"
#include "app/windows/tray_routines.h"
#include "data/table_declarations.h"
#include "platform/desktop/window_placement.h"
#include "repository/bookmark_repository.h"
#include "repository/field_text.h"
#include "runtime/fixed_text.h"
#include "ui/key_codes.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

using ui::Event;

// The setting is read up to 1024 characters; the program keeps 500.
constexpr std::size_t kSettingRead = 1024;

class MainProcedure {
 public:
  MainProcedure() : tree_([this](std::string_view address) { shellOpen(owner_, address); }) {}

  void run();

 private:
  void readSetting();
  void handleEvent(ui::Window& window);
  void byMenuItem(ui::Window& window);
  void byFindEntry(ui::Window& window);
  void switchAutostart(ui::Window& window);
  void procedureReturn(ui::Window& window);

  RelationTree tree_;
  ProcedureFrame frame_;
  std::unique_ptr<repository::BookmarkRepository> repository_;
  QWidget* owner_ = nullptr;           // the main window, over which boxes open
  std::uint8_t sortByTitle_ = 0;       // "Sort Bookmarks by Title", kept in the profile
  std::uint8_t startWithDesktop_ = 0;  // whether the autostart entry exists
  std::uint8_t fetchTitles_ = 1;       // "Fetch Page Titles", kept in the profile
  std::array<char, 200> findText_{};   // the find entry
};

ui::KeyCode escapeKey() {
  return ui::keyCode(Qt::Key_Escape, 0);
}

void MainProcedure::run() {
  GlobalState& g = globals();
  // Built now so that the menu's check item and the tree are bound to their
  // variables; shown only once the tables are open and the tree filled.
  sortByTitle_ = readSortByTitle() ? 1 : 0;
  startWithDesktop_ = autostartEnabled() ? 1 : 0;
  fetchTitles_ = readFetchTitles() ? 1 : 0;
  findText_.fill(' ');
  ui::Window window(mainWindowDescription({&g.monitorClip, &sortByTitle_, &startWithDesktop_,
                                           &fetchTitles_, ui::TextVariable::fixed(findText_)},
                                          tree_.control(MainControl::kRelTree)));
  owner_ = window.handle();
  tree_.setStatusLine(MainControl::kStatusLine);
  tree_.setSortByTitle(window, sortByTitle_ != 0);
  g.autoMonitor = kAutoMonitorOn;
  // What the user copied before the start is theirs: never offered, and
  // left on the clipboard.
  markClipboardSeen();
  readSetting();
  showAboutWindow();
  frame_.takeRequest();
  // Monitoring is on after every start, whatever it was at the last end.
  g.monitorClip = 1;
  frame_.useTable(data::folderTable, g.folderUsed);
  frame_.useTable(data::bookmarkTable, g.bookmarkUsed);
  // The tree reads and writes through the repository, over the tables the
  // frame holds open.
  repository::Outcome<std::unique_ptr<repository::BookmarkRepository>> opened =
      repository::BookmarkRepository::open({}, repository::OpenMode::kReadWriteCreate);
  if (opened.ok()) {
    repository_ = std::move(*opened.value);
    tree_.attach(*repository_);
    setCaptureRepository(repository_.get(), [this] { return tree_.folderChoices(); });
  } else {
    ui::message(platform::encodeFieldText(opened.result.message + QStringLiteral(": ") +
                                          opened.result.where),
                "Vellico", ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
  }
  // The capture window asks the tree's memory whether an address is kept.
  setKeptAddressLookup([this](std::string_view stored) { return tree_.keptNote(stored); });
  tree_.loadFolders(window);
  restoreMainWindowPlacement(*window.handle());
  frame_.open(window);
  // The icon's clicks reach the window from now on; the icon itself is added
  // only when the window is minimised.
  connectTrayIcon(window);
  // The tree's icons and alerted keys need the open window.
  tree_.configure(window);
  window.alert(MainControl::kFindEntry, escapeKey());
  frame_.run(window, {
                         // Another copy of the program may have changed the tables meanwhile.
                         .focused = [&] { tree_.refreshOnFocus(window); },
                         .own = [&] { handleEvent(window); },
                     });
  procedureReturn(window);
}

void MainProcedure::readSetting() {
  std::string setting = app::readSetting(kEmailClientKey);
  if (setting.size() > kSettingRead) setting.resize(kSettingRead);
  globals().emailClient = setting;
}

void MainProcedure::handleEvent(ui::Window& window) {
  const Event event = window.event();
  if (event == Event::Timer) {
    clipboardCheck();
    reportFailedOpens();
  }
  if (event == Event::Iconized && tray().active == 0) addIconToTray(window);
  if (event == Event::Restored) {
    window.restore();
    // Not examined: a window manager may refuse the activation.
    platform::bringForward(*window.handle());
  }
  byMenuItem(window);
  if (window.field() == MainControl::kFindEntry) byFindEntry(window);
  if (window.field() == MainControl::kRelTree) tree_.handleEvent(window);
}

// Typing filters the tree at once; Escape empties the entry and gives the
// keyboard back to the tree.
void MainProcedure::byFindEntry(ui::Window& window) {
  if (window.event() == Event::Changed) {
    tree_.setFindText(window, std::string_view(findText_.data(), findText_.size()));
  } else if (window.event() == Event::AlertKey && window.keyCode() == escapeKey()) {
    findText_.fill(' ');
    window.display(MainControl::kFindEntry);
    tree_.setFindText(window, "");
    window.select(MainControl::kRelTree);
  }
}

void MainProcedure::switchAutostart(ui::Window& window) {
  // The check item has flipped the flag: the entry follows it, or the flag
  // goes back when the entry cannot be written or removed.
  if (setAutostart(startWithDesktop_ != 0, installedLauncher())) return;
  startWithDesktop_ = autostartEnabled() ? 1 : 0;
  ui::message("The autostart entry " + autostartEntryPath() + " could not be " +
                  (startWithDesktop_ != 0 ? "removed." : "written."),
              "Start with the Desktop", ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
  ProcedureFrame::refresh(window, {});
}

void MainProcedure::byMenuItem(ui::Window& window) {
  // What the main window shows may have changed while the other window ran.
  const auto afterOwnWindow = [&] { ProcedureFrame::refresh(window, {}); };
  switch (window.accepted()) {
    case MainControl::kMonitorClip:
      // The check item has flipped the monitoring switch already.
      matchMonitorLabel();
      break;
    case MainControl::kSetupEmail:
      openEmailSetupWindow();
      afterOwnWindow();
      break;
    case MainControl::kExit:
      window.postClose();
      break;
    case MainControl::kHelpWithVellico:
      showHelpViewer();
      afterOwnWindow();
      break;
    case MainControl::kQuorvexSoftware:
      goToQuorvex(owner_);
      break;
    case MainControl::kAbout:
      showAboutWindow();
      afterOwnWindow();
      break;
    case MainControl::kNewBookmark:
      tree_.newBookmark(window);
      afterOwnWindow();
      break;
    case MainControl::kNewFolder:
      tree_.newFolder(window);
      afterOwnWindow();
      break;
    case MainControl::kFind:
      window.select(MainControl::kFindEntry);
      if (auto* entry = qobject_cast<QLineEdit*>(window.widget(MainControl::kFindEntry))) {
        entry->selectAll();
      }
      break;
    case MainControl::kSortByTitle:
      writeSortByTitle(sortByTitle_ != 0);
      tree_.setSortByTitle(window, sortByTitle_ != 0);
      break;
    case MainControl::kStartWithDesktop:
      switchAutostart(window);
      break;
    case MainControl::kFetchTitles:
      writeFetchTitles(fetchTitles_ != 0);
      break;
    case MainControl::kImportBookmarks:
      // The tree shows what came in at once, not only at the next focus.
      if (importBookmarksWindow(owner_)) tree_.refreshOnFocus(window);
      afterOwnWindow();
      break;
    case MainControl::kExportBookmarks:
      exportBookmarksWindow(owner_);
      afterOwnWindow();
      break;
    default:
      break;
  }
}

// The tables are given back and the tray icon's clicks let go before the
// window closes, on every way out of the loop.
void MainProcedure::procedureReturn(ui::Window& window) {
  saveMainWindowPlacement(*window.handle());
  setKeptAddressLookup({});
  setCaptureRepository(nullptr, {});
  repository_.reset();
  frame_.releaseTables();
  disconnectTrayIcon();
  frame_.finish(window);
}

}  // namespace

void mainProcedure() {
  MainProcedure main;
  main.run();
}

}  // namespace vellico::app
