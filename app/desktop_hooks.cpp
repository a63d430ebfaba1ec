#include "app/desktop_hooks.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "runtime/message_pump.h"
#include "store/internal_error.h"
#include "ui/message_box.h"

namespace vellico::app {

void installStoreHooks() {
  store::setInternalErrorHook(
      [](int /*line*/, const std::string& caption, const std::string& text) {
        ui::message(text, caption, ui::MessageIcon::Stop, ui::kButtonOk, ui::kButtonOk);
      });
  // Input waits for the window whose loop asks for it: a lock wait happens
  // inside an operation, where no click may start another one.
  runtime::setMessagePeekHook(
      [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

}  // namespace vellico::app
