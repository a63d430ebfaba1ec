/*
 * Carries a request in and a response out through the shared globals and counts table uses in
 * counters that windows share. Because of those counters a window can run on top of another
 * without closing the tables under it. run() shows the window first on whichever comes earlier,
 * the open event or the gain of focus, and remembers that in initialized_.
 */
#include "app/windows/procedure_frame.h"

#include "data/check_open.h"
#include "store/operations.h"
#include "ui/key_codes.h"
#include "ui/system_feedback.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

// Every window creates a missing data file rather than refusing to start.
constexpr std::uint8_t kCreateMissing = 1;

}  // namespace

void ProcedureFrame::takeRequest() {
  GlobalState& g = globals();
  request_ = g.globalRequest;
  response_ = Response::kCancelled;
  g.globalRequest = Request::kNone;
  g.globalResponse = Response::kNone;
  if (ui::lastKeyCode() == ui::kMouseRight) ui::setKeyCode(ui::kNoKey);
}

void ProcedureFrame::useTable(store::TableDeclaration& table, std::int32_t& used) {
  // Only the first user opens the table: a second window finds the count at 1, raises it to 2 and
  // leaves the table as it is.
  if (used == 0) data::checkOpen(table, kCreateMissing);
  ++used;
  tables_.push_back({&table, &used});
}

void ProcedureFrame::releaseTables() {
  for (const TableUse& use : tables_) {
    if (--*use.used == 0) store::Close(*use.table);
  }
  // Emptied so that finish() after an earlier release does not count the same uses down twice.
  tables_.clear();
}

void ProcedureFrame::open(ui::Window& window) {
  window.open();
  opened_ = true;
}

void ProcedureFrame::refresh(ui::Window& window, const Cases& cases) {
  if (cases.refresh) {
    cases.refresh();
  } else if (!window.inAcceptAll()) {
    window.display();
  }
}

void ProcedureFrame::run(ui::Window& window, const Cases& cases) {
  while (window.accept()) {
    switch (window.event()) {
      case ui::Event::OpenWindow:
        if (cases.opening) cases.opening();
        // When the focus came first the window has been shown already, and this refresh is
        // skipped.
        if (!initialized_) {
          initialized_ = true;
          refresh(window, cases);
        }
        if (cases.opened) cases.opened();
        break;
      case ui::Event::GainFocus:
        if (cases.focused) cases.focused();
        // The first gain of focus may come before the open event.
        initialized_ = true;
        refresh(window, cases);
        break;
      case ui::Event::Rejected:
        ui::beep();
        window.display(window.field());
        break;
      default:
        break;
    }
    if (cases.own) cases.own();
  }
}

void ProcedureFrame::finish(ui::Window& window) {
  releaseTables();
  if (opened_) window.close();
  // The caller gets "cancelled" in place of kNone, even if a window responded with kNone.
  globals().globalResponse = response_ != Response::kNone ? response_ : Response::kCancelled;
}

}  // namespace vellico::app
