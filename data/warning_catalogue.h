// The program's numbered warnings: for each number its caption, text, icon,
// buttons and default button, and what follows the box (returning the
// pressed button, or ending the program with a "Halt" text).
//
// Every data error reaches the user through one of these, so the wording of
// all of them stays in this one table. Nothing here shows anything; see
// data/standard_warning.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/warning_numbers.h"

namespace vellico::data {

// Stop is the "Halt" box's: no warning of the catalogue carries it.
enum class WarningIcon { Question, Exclamation, Stop };

// What follows the box when it closes.
enum class AfterBox {
  ReturnButton,  // the pressed button's code is the result
  Halt,          // the program ends with `haltText`
  HaltOnNo,      // No (4) ends it with `haltText`; any other button returns 2
};

struct Warning {
  std::string caption{};
  std::string text{};
  WarningIcon icon = WarningIcon::Exclamation;
  int buttons = 1;
  int defaultButton = 1;
  AfterBox after = AfterBox::ReturnButton;
  std::string haltText{};
};

inline constexpr std::size_t kErrorTextLimit = 150;

// The text of the program's current error state: "message (code)", or
// for a driver's own error (90) "driver message (driver code)"; cut to 150
// characters.
std::string errorText();

// The warning `id` with its texts filled in. The texts are used without
// their trailing blanks; `errorText` is what errorText() gives and `errorCode` the
// current error code (warning 15 words itself by it). A number outside the
// catalogue gives nothing.
std::optional<Warning> warningFor(int id, std::string_view t1, std::string_view t2,
                                  std::string_view t3, std::string_view errorText, int errorCode);

}  // namespace vellico::data
