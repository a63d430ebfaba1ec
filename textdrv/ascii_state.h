// The state of one declaration served by the text-line driver, hung on the
// declaration's state link from its first call until its file is closed.
#pragma once

#include <cstdint>
#include <string>

#include "textdrv/line_file.h"

namespace vellico::textdrv {

struct AsciiState {
  // REQUIRES: blankRecord is the declaration's cleared record, not empty.
  explicit AsciiState(std::string blankRecord) : file(std::move(blankRecord)) {}

  char* record = nullptr;       // the declaration's record buffer
  std::uint8_t attributes = 0;  // the declaration's 0x04 (may create) and 0x20 (convert)
  LineFile file;
};

}  // namespace vellico::textdrv
