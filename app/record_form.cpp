/*
 * Carries out a change or a delete on one record, with everything particular to the table supplied
 * as parts. The request comes in through globals() and the outcome goes back the same way. A
 * delete needs no window, just a confirmation and perhaps retries; a change runs the window, whose
 * OK leads by way of acceptAll() to the Completed event that stores the record. Both paths end in
 * procedureReturn(), which releases the tables.
 */
#include "app/record_form.h"

#include <string>

#include "app/global_state.h"
#include "data/check_open.h"
#include "data/standard_warning.h"
#include "store/operations.h"
#include "ui/key_codes.h"
#include "ui/message_box.h"
#include "ui/system_feedback.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

using ui::Event;

constexpr int kChangeFailedWarning = 16;
constexpr int kDeleteFailedWarning = 18;
constexpr int kConfirmDeleteWarning = 32;

class RecordForm {
 public:
  // The window is built for a delete too, but stays unopened. `parts` is kept by reference and
  // must outlive the form.
  explicit RecordForm(const RecordFormParts& parts) : parts_(parts), window_(parts.description) {}

  void run();

 private:
  void deleteRecord();
  void storeChange();
  void runWindow();
  void initializeWindow() { refreshWindow(); }
  void refreshWindow() {
    if (!window_.inAcceptAll()) window_.display();
  }
  void syncWindow() {}
  void initializeOnce() {
    if (windowInitialized_) {
      refreshWindow();
      return;
    }
    windowInitialized_ = true;
    initializeWindow();
  }
  void procedureReturn();

  const RecordFormParts& parts_;
  ui::Window window_;  // QUICKWINDOW
  std::int32_t localRequest_ = Request::kNone;
  std::int32_t originalRequest_ = Request::kNone;
  std::int32_t localResponse_ = Response::kCancelled;
  std::int32_t windowOpened_ = 0;
  bool windowInitialized_ = false;
  runtime::CString<40> actionMessage_;  // ACTIONMESSAGE
};

void RecordForm::run() {
  GlobalState& g = globals();
  // Copied before the global is cleared below; from here on the form goes by its own copies.
  localRequest_ = g.globalRequest;
  originalRequest_ = g.globalRequest;
  localResponse_ = Response::kCancelled;
  g.globalRequest = Request::kNone;
  g.globalResponse = Response::kNone;
  // The click that opened the tree's popup menu is not this window's.
  if (ui::lastKeyCode() == ui::kMouseRight) ui::setKeyCode(ui::kNoKey);
  // Opened at a count of 0 only: called over the main window the count is already 1, goes to 2,
  // and the table is left as it is.
  if (*parts_.used == 0) data::checkOpen(*parts_.table, 1);
  ++*parts_.used;
  // The second table is optional, and otherUsed is read only when there is one.
  if (parts_.otherTable != nullptr) {
    if (*parts_.otherUsed == 0) data::checkOpen(*parts_.otherTable, 1);
    ++*parts_.otherUsed;
  }
  // Runs while the record is still as it was read, before an entry of the window can change it.
  parts_.snap();

  if (localRequest_ == Request::kDelete) {
    deleteRecord();
  } else if (localRequest_ == Request::kChange) {
    runWindow();
  }
  // Neither form inserts: any other request returns cancelled at once.
  procedureReturn();
}

void RecordForm::deleteRecord() {
  // A confirmation supplied by the caller replaces the standard one. Declining either leaves
  // localResponse_ at cancelled.
  if (parts_.confirmDelete) {
    if (!parts_.confirmDelete()) return;
  } else if (data::standardWarning(kConfirmDeleteWarning) != ui::kButtonOk) {
    return;
  }
  // Tries again for as long as the user answers Yes. The response is reset each time round, so
  // that success alone reports completed.
  for (;;) {
    localResponse_ = Response::kCancelled;
    ui::setWaitCursor(true);
    const std::int32_t result = parts_.remove();
    ui::setWaitCursor(false);
    if (result == 0) {
      localResponse_ = Response::kCompleted;
      return;
    }
    if (data::standardWarning(kDeleteFailedWarning) != ui::kButtonYes) return;
  }
}

// Yes tries again, No gives up and closes, Cancel goes back to the window with the text as typed,
// so the user can correct it and press OK again.
void RecordForm::storeChange() {
  for (;;) {
    localResponse_ = Response::kCancelled;
    ui::setWaitCursor(true);
    const std::int32_t result = parts_.update();
    ui::setWaitCursor(false);
    if (result == 0) {
      localResponse_ = Response::kCompleted;
      window_.postClose();
      return;
    }
    switch (data::standardWarning(kChangeFailedWarning)) {
      case ui::kButtonYes:
        // Goes on with the enclosing for loop, since a switch takes no `continue` of its own.
        continue;
      case ui::kButtonNo:
        window_.postClose();
        return;
      case ui::kButtonCancel:
        window_.display();
        window_.select(parts_.focusControl);
        return;
      default:
        return;
    }
  }
}

void RecordForm::runWindow() {
  window_.open();
  windowOpened_ = 1;
  actionMessage_ = "Record Will Be Changed";
  window_.setTitle(actionMessage_.text());
  // The field is read once, on opening: for a folder "News" the title stays "Record Will Be
  // Changed  (News)" while the entry is edited.
  window_.setTitle(window_.title() + "  (" + std::string(parts_.titleField().trimmed()) + ")");

  while (window_.accept()) {
    switch (window_.event()) {
      case Event::OpenWindow:
        if (!windowInitialized_) {
          windowInitialized_ = true;
          initializeWindow();
        }
        window_.select(parts_.focusControl);
        break;
      case Event::GainFocus:
        initializeOnce();
        break;
      case Event::Sized:
        refreshWindow();
        break;
      case Event::Rejected:
        ui::beep();
        window_.display(window_.field());
        break;
      case Event::Completed:
        storeChange();
        break;
      default:
        break;
    }
    // Comes after the switch above, so one event can be handled in both places.
    if (window_.field() == parts_.tabControl) {
      switch (window_.event()) {
        case Event::Accepted:
        case Event::NewSelection:
        case Event::TabChanging:
        case Event::Selected:
          refreshWindow();
          break;
        default:
          break;
      }
    }
    if (window_.accepted() == parts_.okControl) {
      syncWindow();
      // OK does not store by itself. It has every control accepted first, and storeChange() waits
      // for Event::Completed, so a rejected entry can still stop the change.
      if (originalRequest_ == Request::kChange) window_.acceptAll();
    } else if (window_.accepted() == parts_.cancelControl) {
      syncWindow();
      // postClose() does not leave the loop at once; the response is settled here and reported
      // after the loop ends.
      localResponse_ = Response::kCancelled;
      window_.postClose();
    }
  }
}

void RecordForm::procedureReturn() {
  if (--*parts_.used == 0) store::Close(*parts_.table);
  // The null test comes first, so otherUsed is not touched when there is no second table.
  if (parts_.otherTable != nullptr && --*parts_.otherUsed == 0) store::Close(*parts_.otherTable);
  // After a delete, or a request that is neither, windowOpened_ is still 0 and there is nothing to
  // close.
  if (windowOpened_ == 1) window_.close();
  globals().globalResponse =
      localResponse_ != Response::kNone ? localResponse_ : Response::kCancelled;
}

}  // namespace

void runRecordForm(const RecordFormParts& parts) {
  RecordForm(parts).run();
}

}  // namespace vellico::app
