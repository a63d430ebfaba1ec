/*
 * Takes one record through a delete, change or insert, using the functions in RecordFormParts for
 * all that depends on the table. RecordForm reads the shared request through its ProcedureFrame,
 * opens the tables, and then either deletes without a window or runs the event loop. In the
 * window, OK starts the check of all controls, and the Completed event that follows leads to
 * storeChange(). The response stays "cancelled" until a write returns 0.
 */
#include "app/windows/record_form.h"

#include <string>

#include "app/windows/global_state.h"
#include "app/windows/procedure_frame.h"
#include "data/standard_warning.h"
#include "data/warning_numbers.h"
#include "ui/message_box.h"
#include "ui/system_feedback.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

using ui::Event;

class RecordForm {
 public:
  explicit RecordForm(const RecordFormParts& parts) : parts_(parts), window_(parts.description) {}

  void run();

 private:
  void deleteRecord();
  void storeChange();
  void runWindow();
  void handleEvent();

  // Held by reference, so the caller's parts must live as long as the form; runRecordForm() uses
  // the form up within one statement.
  const RecordFormParts& parts_;
  ui::Window window_;
  ProcedureFrame frame_;
  runtime::CString<40> actionMessage_;  // the title: what OK will do
};

void RecordForm::run() {
  frame_.takeRequest();
  frame_.useTable(*parts_.table, *parts_.used);
  if (parts_.otherTable != nullptr) frame_.useTable(*parts_.otherTable, *parts_.otherUsed);
  // Comes after the tables are in use and before any request is acted on, so deletes and changes
  // alike have had their snapshot.
  parts_.snap();

  if (frame_.request() == Request::kDelete) {
    deleteRecord();
  } else if (frame_.request() == Request::kChange || frame_.request() == Request::kInsert) {
    runWindow();
  }
  // Any other request returns cancelled at once.
  frame_.finish(window_);
}

void RecordForm::deleteRecord() {
  if (parts_.confirmDelete) {
    // A refusal leaves the response at the "cancelled" that takeRequest() set.
    if (!parts_.confirmDelete()) return;
  } else if (data::standardWarning(data::WarningNumber::kConfirmDelete) != ui::kButtonOk) {
    return;
  }
  for (;;) {
    frame_.respond(Response::kCancelled);
    ui::setWaitCursor(true);
    const std::int32_t result = parts_.remove();
    ui::setWaitCursor(false);
    if (result == 0) {
      frame_.respond(Response::kCompleted);
      return;
    }
    // Any answer but Yes gives up, and the caller sees "cancelled".
    if (data::standardWarning(data::WarningNumber::kDeleteFailedTryAgain) != ui::kButtonYes) return;
  }
}

void RecordForm::storeChange() {
  const bool inserting = frame_.request() == Request::kInsert;
  // Blanks alone count as empty, since the text is trimmed first. Only a new record is tested
  // here; for a change, `refusal` or `check` has to object.
  if (inserting && parts_.requiredField().trimmed().empty()) {
    ui::beep();
    window_.select(parts_.requiredControl);
    return;
  }
  if (parts_.refusal) {
    if (const std::string why = parts_.refusal(inserting); !why.empty()) {
      ui::message(why, "Vellico", ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
      window_.select(parts_.requiredControl);
      return;
    }
  }
  if (parts_.check && !parts_.check(window_, inserting)) return;
  // Runs once per OK, outside the retry loop, and only after each test has passed, so a refused
  // store leaves the record buffer without this step.
  if (parts_.beforeStore) parts_.beforeStore(inserting);
  for (;;) {
    frame_.respond(Response::kCancelled);
    ui::setWaitCursor(true);
    const std::int32_t result = inserting ? parts_.insert() : parts_.update();
    ui::setWaitCursor(false);
    if (result == 0) {
      frame_.respond(Response::kCompleted);
      window_.postClose();
      return;
    }
    // Yes goes round the loop and stores the same buffer again. No closes the form as cancelled.
    // Cancel keeps it open with the focus back at its start, so the user can correct something and
    // press OK again.
    switch (data::standardWarning(data::WarningNumber::kChangeFailedTryAgain)) {
      case ui::kButtonYes:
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
  frame_.open(window_);
  if (frame_.request() == Request::kInsert) {
    actionMessage_ = "Record Will Be Added";
    window_.setTitle(actionMessage_.text());
  } else {
    actionMessage_ = "Record Will Be Changed";
    window_.setTitle(actionMessage_.text());
    // Adds to the title set just before, giving for a record called News "Record Will Be Changed
    // (News)".
    window_.setTitle(window_.title() + "  (" + std::string(parts_.titleField().trimmed()) + ")");
  }
  frame_.run(window_, {
                          .opening =
                              [this] {
                                if (parts_.opening) parts_.opening(window_);
                              },
                          .opened = [this] { window_.select(parts_.focusControl); },
                          .own = [this] { handleEvent(); },
                      });
}

void RecordForm::handleEvent() {
  switch (window_.event()) {
    case Event::Sized:
      // With empty cases the whole window is shown again, unless it is in the middle of checking
      // its controls.
      ProcedureFrame::refresh(window_, {});
      break;
    case Event::Completed:
      storeChange();
      break;
    default:
      break;
  }
  if (window_.field() == parts_.tabControl) {
    switch (window_.event()) {
      case Event::Accepted:
      case Event::NewSelection:
      case Event::TabChanging:
      case Event::Selected:
        ProcedureFrame::refresh(window_, {});
        break;
      default:
        break;
    }
  }
  // Nothing is stored here. The store waits for Completed, so input that a control rejects does
  // not reach the record.
  if (window_.accepted() == parts_.okControl) {
    // Every control is checked in turn; Completed follows when none refuses.
    if (frame_.request() == Request::kChange || frame_.request() == Request::kInsert) {
      window_.acceptAll();
    }
  } else if (window_.accepted() == parts_.cancelControl) {
    frame_.respond(Response::kCancelled);
    window_.postClose();
  }
}

}  // namespace

void runRecordForm(const RecordFormParts& parts) {
  RecordForm(parts).run();
}

}  // namespace vellico::app
