// The latency of one fdatasync on the disk that holds a folder: a 4096-byte
// block rewritten in place and flushed, repeated; the median is kept so that
// a slow outlier of a shared machine does not decide the result.
#pragma once

#include <string>

namespace vellico::bench {

// Seconds per fdatasync, or a negative value when the file cannot be used.
double medianFlushSeconds(const std::string& folder, int repeats);

}  // namespace vellico::bench
