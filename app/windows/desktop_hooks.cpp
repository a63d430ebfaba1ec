#include "app/windows/desktop_hooks.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "runtime/message_pump.h"
#include "store/internal_error.h"
#include "ui/message_box.h"

namespace vellico::app {
namespace {

// The data layer names the buttons by the codes the form runtime uses.
static_assert(data::kButtonOk == ui::kButtonOk && data::kButtonYes == ui::kButtonYes &&
              data::kButtonNo == ui::kButtonNo && data::kButtonAbort == ui::kButtonAbort &&
              data::kButtonRetry == ui::kButtonRetry && data::kButtonIgnore == ui::kButtonIgnore &&
              data::kButtonCancel == ui::kButtonCancel && data::kButtonHelp == ui::kButtonHelp);

ui::MessageIcon iconOf(data::WarningIcon icon) {
  switch (icon) {
    case data::WarningIcon::Question:
      return ui::MessageIcon::Question;
    case data::WarningIcon::Stop:
      return ui::MessageIcon::Stop;
    case data::WarningIcon::Exclamation:
      break;
  }
  return ui::MessageIcon::Exclamation;
}

}  // namespace

int showWarningBox(const data::WarningBox& box) {
  return ui::message(box.text, box.caption, iconOf(box.icon), box.buttons, box.defaultButton);
}

void installDesktopHooks() {
  store::setInternalErrorHook(
      [](int /*line*/, const std::string& caption, const std::string& text) {
        ui::message(text, caption, ui::MessageIcon::Stop, ui::kButtonOk, ui::kButtonOk);
      });
  data::setWarningBoxHook(showWarningBox);
  // Input waits for the window whose loop asks for it: a lock wait happens
  // inside an operation, where no click may start another one.
  runtime::setMessagePeekHook(
      [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

}  // namespace vellico::app
