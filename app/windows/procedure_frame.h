// What every window of the program does around its own cases, so that each
// window's code holds only what is its own.
//
// A window is a procedure that a caller runs to its end. It takes the
// caller's request when it starts (the shared request becomes its own and
// the shared request and response are cleared), uses the tables it needs, opens its window and
// runs the window's event loop; when the loop has ended it gives the tables
// back, closes the window and hands its response back in the shared response.
//
//   ProcedureFrame frame;
//   frame.takeRequest();
//   frame.useTable(data::folderTable, globals().folderUsed);
//   frame.open(window);
//   frame.run(window, {.opened = [&] { window.select(kFirst); },
//                      .own = [&] { ...this window's buttons... }});
//   frame.finish(window);
//
// In the loop the frame handles, before the window's own cases see the
// event: the window opened (initialised once), the window gained the focus
// (initialised the first time, else refreshed from its variables), and input
// a control rejected (a beep, and the control shown again).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/windows/global_state.h"
#include "store/table_declaration.h"

namespace vellico::ui {
class Window;
}

namespace vellico::app {

class ProcedureFrame {
 public:
  // The window's parts in the shared loop; any may be left empty.
  struct Cases {
    // Shows every control again from its variables. Empty: the whole
    // window is redisplayed unless it is validating all its controls.
    std::function<void()> refresh{};
    // On the open event, before the window is first initialised.
    std::function<void()> opening{};
    // On the open event, after the first initialisation: where the focus
    // starts.
    std::function<void()> opened{};
    // On a gain of focus, before the window is refreshed.
    std::function<void()> focused{};
    // Every event, after the shared handling: the window's own cases.
    std::function<void()> own{};
  };

  // The caller's request becomes this window's, both globals are cleared
  // and the response stays "cancelled" until the window completes the
  // request. The right click that opened a caller's popup menu is not
  // this window's input and is forgotten.
  void takeRequest();
  std::int32_t request() const { return request_; }
  void respond(std::int32_t response) { response_ = response; }

  // Opens `table` when no one uses it yet and counts this window's use;
  // finish() (or releaseTables()) gives the uses back in the order taken.
  void useTable(store::TableDeclaration& table, std::int32_t& used);
  // Gives back the uses now, closing each table that no one else uses.
  void releaseTables();

  void open(ui::Window& window);
  // Runs the window's event loop until the window closes.
  void run(ui::Window& window, const Cases& cases);
  // Redisplays the window as `cases.refresh` says; for the window's own
  // cases that must show it again.
  static void refresh(ui::Window& window, const Cases& cases);

  // The way out, on every path: the tables given back, the window closed if
  // it was opened, the response handed to the caller.
  void finish(ui::Window& window);

 private:
  struct TableUse {
    store::TableDeclaration* table;
    std::int32_t* used;
  };

  std::int32_t request_ = Request::kNone;
  std::int32_t response_ = Response::kCancelled;
  std::vector<TableUse> tables_;
  bool opened_ = false;
  bool initialized_ = false;
};

}  // namespace vellico::app
