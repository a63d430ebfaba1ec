/*
 * Runs the main window from start to end: it reads the settings, opens the tables, loads the tree,
 * shows the window and handles its events until it closes. Requests, responses and table use
 * counts are shared with the other windows through globals(), and the replaced window procedure is
 * kept in tray(). The steps of run() build on one another, and procedureReturn() undoes what they
 * set up.
 */
#include "app/main_procedure.h"

#include <cstdint>
#include <string_view>

#include "app/about_window.h"
#include "app/clipboard_monitor.h"
#include "app/email_setup_window.h"
#include "app/global_state.h"
#include "app/help_viewer.h"
#include "app/launching.h"
#include "app/main_window_description.h"
#include "app/relation_tree.h"
#include "app/tray_routines.h"
#include "data/check_open.h"
#include "data/table_declarations.h"
#include "platform/desktop/clipboard_text.h"
#include "platform/desktop/profile.h"
#include "platform/desktop/window_handle.h"
#include "platform/desktop/window_placement.h"
#include "platform/desktop/window_procedure.h"
#include "store/operations.h"
#include "ui/key_codes.h"
#include "ui/system_feedback.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

using ui::Event;

// The setting is read up to 1024 characters; EMAILLCLIENT keeps 500.
constexpr platform::UINT kSettingBuffer = 1025;

class MainProcedure {
 public:
  // The callback reads handle_ when it is called, not now, when the handle is still 0. It holds
  // `this`, so the object must stay where it was built.
  MainProcedure() : tree_([this](std::string_view address) { shellOpen(handle_, address); }) {}

  void run();

 private:
  void openTables();
  void eventLoop(ui::Window& window);
  void byMenuItem(ui::Window& window);
  void initializeWindow(ui::Window& window) { refreshWindow(window); }
  void refreshWindow(ui::Window& window);
  void syncWindow() {}
  void afterPlainWindow(ui::Window& window);
  void procedureReturn(ui::Window& window);

  RelationTree tree_;
  platform::HWND handle_ = 0;
  std::int32_t localRequest_ = 0;       // LOCALREQUEST
  std::int32_t originalRequest_ = 0;    // ORIGINALREQUEST
  std::int32_t localResponse_ = 0;      // LOCALRESPONSE
  std::int32_t windowOpened_ = 0;       // WINDOWOPENED
  std::int32_t windowInitialized_ = 0;  // WINDOWINITIALIZED
  std::int32_t forceRefresh_ = 0;       // FORCEREFRESH
};

void MainProcedure::run() {
  GlobalState& g = globals();
  // Step 1 was the tree's construction. Step 2: built, not yet shown.
  ui::Window window(mainWindowDescription(g.monitorClip, tree_.control(MainControl::kRelTree)));
  // Taken before the window opens, as the window procedure, the tray data and the tree's callback
  // all use it.
  handle_ = platform::windowHandle(window.handle());
  g.autoMonitor = kAutoMonitorOn;  // 3
  // 4: an address copied before the start is never offered.
  platform::emptyClipboard();
  // Zeroed, so the text is ended whatever the call writes.
  char setting[kSettingBuffer] = {};  // 5
  platform::GetProfileStringA(kProfileSection, kEmailClientKey, "", setting, kSettingBuffer);
  g.emailClient = setting;
  splash();                         // 6
  // The request is copied before the global is cleared, so that windows called later do not find
  // this one's request there.
  localRequest_ = g.globalRequest;  // 7
  originalRequest_ = g.globalRequest;
  localResponse_ = Response::kCancelled;
  forceRefresh_ = 0;
  g.globalRequest = Request::kNone;
  g.globalResponse = Response::kNone;
  g.monitorClip = 1;                                                     // 8: on after every start
  // A right click made before this window opened must not count as one made in it.
  if (ui::lastKeyCode() == ui::kMouseRight) ui::setKeyCode(ui::kNoKey);  // 9
  openTables();                                                          // 10
  tree_.loadFolders(window);                                             // 11
  window.open();                                                         // 12
  windowOpened_ = 1;
  // The call returns the procedure it replaces; procedureReturn() needs that value to put it back.
  tray().windowMain = platform::SetWindowLongA(handle_, platform::GWL_WNDPROC, subclassMain);  // 13
  prepareNidMain(handle_);                                                                     // 14
  tree_.configure(window);                                                                     // 15
  eventLoop(window);                                                                           // 16
  procedureReturn(window);
}

// The counts let nested windows share a table. The first user opens it, making the count 1; a form
// on top raises it to 2 and lowers it to 1 again, so the table stays open beneath.
void MainProcedure::openTables() {
  GlobalState& g = globals();
  constexpr std::uint8_t kCreateMissing = 1;
  if (g.folderUsed == 0) data::checkOpen(data::folderTable, kCreateMissing);
  ++g.folderUsed;
  if (g.bookmarkUsed == 0) data::checkOpen(data::bookmarkTable, kCreateMissing);
  ++g.bookmarkUsed;
}

void MainProcedure::eventLoop(ui::Window& window) {
  while (window.accept()) {
    const Event event = window.event();
    switch (event) {
      case Event::OpenWindow:
        // Opening and gaining focus both lead here, and whichever comes first initializes; the
        // flag keeps it to once.
        if (windowInitialized_ == 0) {
          initializeWindow(window);
          windowInitialized_ = 1;
        }
        break;
      case Event::GainFocus:
        // Another copy of the program may have changed the tables meanwhile.
        tree_.refreshOnFocus(window);
        forceRefresh_ = 1;
        if (windowInitialized_ == 0) {
          initializeWindow(window);
          windowInitialized_ = 1;
        } else {
          refreshWindow(window);
        }
        break;
      case Event::Timer:
        clipboardCheck();
        break;
      case Event::Rejected:
        ui::beep();
        window.display(window.field());
        break;
      default:
        break;
    }
    // Minimizing while tray().active is set adds no further icon.
    if (event == Event::Iconized && tray().active == 0) addIconToTray(window);
    if (event == Event::Restored) {
      window.restore();
      // Not examined: a window manager may refuse the activation.
      platform::SetForegroundWindow(handle_);
    }
    // Runs after the switch for every event, because a menu choice is told by accepted() and not
    // by the event's kind.
    byMenuItem(window);
    if (window.field() == MainControl::kRelTree) tree_.handleEvent(window);
  }
}

void MainProcedure::byMenuItem(ui::Window& window) {
  switch (window.accepted()) {
    case MainControl::kMonitorClip:
      syncWindow();
      // The check item has flipped MONITORCLIP already.
      matchMonitorLabel();
      break;
    case MainControl::kSetupEmail:
      syncWindow();
      setup();
      afterPlainWindow(window);
      break;
    case MainControl::kExit:
      // The close is posted rather than done here: the loop ends by itself and run() still reaches
      // procedureReturn().
      window.postClose();
      syncWindow();
      break;
    case MainControl::kHelpWithVellico:
      syncWindow();
      helpTxt();
      afterPlainWindow(window);
      break;
    case MainControl::kQuorvexSoftware:
      goToQuorvex(handle_);
      syncWindow();
      break;
    case MainControl::kAbout:
      syncWindow();
      splash();
      afterPlainWindow(window);
      break;
    default:
      break;
  }
}

// The shared ending of the menu items that open another window: it puts back the request the
// program started with and redraws.
void MainProcedure::afterPlainWindow(ui::Window& window) {
  localRequest_ = originalRequest_;
  refreshWindow(window);
}

void MainProcedure::refreshWindow(ui::Window& window) {
  // Nothing is redrawn while all controls are being accepted, and forceRefresh_ then keeps its
  // value.
  if (window.inAcceptAll()) return;
  window.display();
  forceRefresh_ = 0;
}

void MainProcedure::procedureReturn(ui::Window& window) {
  GlobalState& g = globals();
  // Closes the table only when the last user leaves: a count of 2 becomes 1 and the table stays
  // open.
  if (--g.folderUsed == 0) store::Close(data::folderTable);
  if (--g.bookmarkUsed == 0) store::Close(data::bookmarkTable);
  // Put back while the window still exists; after close() the handle would no longer name it.
  platform::SetWindowLongA(handle_, platform::GWL_WNDPROC, tray().windowMain);
  if (windowOpened_ != 0) window.close();
  // A response of 0 is reported as cancelled, so the caller never sees "none".
  g.globalResponse = localResponse_ != 0 ? localResponse_ : Response::kCancelled;
}

}  // namespace

void mainProcedure() {
  MainProcedure main;
  main.run();
}

}  // namespace vellico::app
