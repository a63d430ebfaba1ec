/*
 * Turns a warning number into a message box and a button code, or into the end of the process.
 * standardWarning fetches the catalogue entry, passes views of its texts to showBox and then acts
 * on its AfterBox value; halt shows its own box by the same path. The two replaceable hooks, one
 * for boxes and one for halting, are the state they share.
 */
#include "data/standard_warning.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "runtime/error_state.h"

namespace vellico::data {
namespace {

// A function-local static is built on first use, so a hook can be installed even while other
// globals are still being initialised.
HaltHook& haltHook() {
  static HaltHook hook;
  return hook;
}

WarningBoxHook& boxHook() {
  static WarningBoxHook hook;
  return hook;
}

int showBox(const WarningBox& box) {
  if (const WarningBoxHook& hook = boxHook()) return hook(box);
  // The views need not end in a NUL, so their lengths are passed as precisions.
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(box.caption.size()), box.caption.data(),
               static_cast<int>(box.text.size()), box.text.data());
  // Warning 7 has default button 0, which becomes OK (1) here.
  return box.defaultButton != 0 ? box.defaultButton : kButtonOk;
}

}  // namespace

WarningBoxHook setWarningBoxHook(WarningBoxHook hook) {
  return std::exchange(boxHook(), std::move(hook));
}

std::int32_t standardWarning(std::int32_t id, std::string_view t1, std::string_view t2,
                             std::string_view t3, std::string_view /*t4: never shown*/) {
  // Built before the message is chosen, from the error of the failed call.
  const std::string error = errorText();
  const std::optional<Warning> warning =
      warningFor(id, t1, t2, t3, error, runtime::errorState().code());
  if (!warning) return 0;

  const int pressed = showBox({.caption = warning->caption,
                               .text = warning->text,
                               .icon = warning->icon,
                               .buttons = warning->buttons,
                               .defaultButton = warning->defaultButton});
  switch (warning->after) {
    case AfterBox::ReturnButton:
      return pressed;
    case AfterBox::Halt:
      // halt does not return, so control cannot run on into the HaltOnNo case.
      halt(warning->haltText);
    case AfterBox::HaltOnNo:
      if (pressed == kButtonNo) halt(warning->haltText);
      return kButtonYes;
  }
  return pressed;
}

void halt(std::string_view text) {
  showBox({.caption = "Halt",
           .text = text,
           .icon = WarningIcon::Stop,
           .buttons = kButtonOk,
           .defaultButton = kButtonOk});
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

}  // namespace vellico::data
