// The latency of one fdatasync on the disk that holds a folder: a 4096-byte
// block rewritten in place and flushed, repeated; the median is kept so that
// a slow outlier of a shared machine does not decide the result.
#pragma once

#include <string>

namespace vellico::bench {

// Seconds per fdatasync, or a negative value when the file cannot be used.
// With `append` each block goes behind the end of the file instead, so that
// every flush also carries the file's new size, as a commit's log does.
double medianFlushSeconds(const std::string& folder, int repeats, bool append = false);

}  // namespace vellico::bench
