// libFuzzer entry: arbitrary bytes as a data file and as a page slot.
#include <cstddef>
#include <cstdint>

#include "tests/store/fuzz/data_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vellico::testing::exerciseDataFile({data, size});
  return 0;
}
