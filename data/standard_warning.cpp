#include "data/standard_warning.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "data/warning_catalogue.h"
#include "runtime/error_state.h"
#include "ui/message_box.h"

namespace vellico::data {
namespace {

HaltHook& haltHook() {
  static HaltHook hook;
  return hook;
}

WarningSink& warningSink() {
  static WarningSink sink;
  return sink;
}

ui::MessageIcon boxIcon(WarningIcon icon) {
  return icon == WarningIcon::Question ? ui::MessageIcon::Question : ui::MessageIcon::Exclamation;
}

}  // namespace

std::int32_t standardWarning(std::int32_t id, std::string_view t1, std::string_view t2,
                             std::string_view t3, std::string_view /*t4: never shown*/) {
  // Built before the message is chosen, from the error of the failed call.
  const std::string error = errorText();
  const std::optional<Warning> warning =
      warningFor(id, t1, t2, t3, error, runtime::errorState().code());
  if (!warning) return 0;

  const int pressed = warningSink()
                          ? warningSink()(*warning)
                          : ui::message(warning->text, warning->caption, boxIcon(warning->icon),
                                        warning->buttons, warning->defaultButton);
  switch (warning->after) {
    case AfterBox::ReturnButton:
      return pressed;
    case AfterBox::Halt:
      halt(warning->haltText);
    case AfterBox::HaltOnNo:
      if (pressed == ui::kButtonNo) halt(warning->haltText);
      return ui::kButtonYes;
  }
  return pressed;
}

void halt(std::string_view text) {
  if (const WarningSink& sink = warningSink()) {
    sink(Warning{.caption = "Halt", .text = std::string(text)});
  } else {
    ui::message(text, "Halt", ui::MessageIcon::Stop, ui::kButtonOk, ui::kButtonOk);
  }
  if (const HaltHook& hook = haltHook()) {
    hook(text);
  }
  // Normal exit processing: the store's files are committed after every
  // operation, so nothing is lost by not closing them first.
  std::exit(0);
}

HaltHook setHaltHook(HaltHook hook) {
  return std::exchange(haltHook(), std::move(hook));
}

WarningSink setWarningSink(WarningSink sink) {
  return std::exchange(warningSink(), std::move(sink));
}

}  // namespace vellico::data
