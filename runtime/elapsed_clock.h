// Time since the runtime started, from a steady clock (never goes back).
#pragma once

#include <cstdint>

namespace vellico::runtime {

std::int64_t elapsedHundredths();
std::int64_t elapsedMilliseconds();

}  // namespace vellico::runtime
