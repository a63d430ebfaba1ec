// Whether two bookmark addresses are the same page: compared without the
// blanks around them, with the scheme ("https://") and the host in any
// letter case, and one trailing "/" ignored. Needs no window.
#pragma once

#include <string>
#include <string_view>

namespace vellico::app {

// The address in the form that compares: scheme and host lower-cased, one
// trailing "/" dropped.
std::string comparableAddress(std::string_view address);

inline bool sameAddress(std::string_view a, std::string_view b) {
  return comparableAddress(a) == comparableAddress(b);
}

}  // namespace vellico::app
