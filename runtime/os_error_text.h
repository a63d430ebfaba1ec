// The file layer's error numbers (platform/file_system.h) in words, as the
// system says them: 112 "No space left on device", 1117 "Input/output
// error", and an unmapped system error by its own text.
#pragma once

#include <optional>
#include <string>

namespace vellico::runtime {

// The system's words for a file layer's `error`, or nothing for a number
// the file layer does not give.
std::optional<std::string> fileErrorWords(int error);
// The words, or "error N" without them.
std::string fileErrorText(int error);

}  // namespace vellico::runtime
