// The latency of one fdatasync on the disk that holds a folder: a 4096-byte
// block written and flushed, repeated; the median is kept so that a slow
// outlier of a shared machine does not decide the result.
#pragma once

#include <string>
#include <vector>

namespace vellico::bench {

// Where each probe block goes.
enum class FlushProbe {
  // Rewritten in place: the flush carries the data alone.
  kInPlace,
  // Behind the end of the file: the flush also carries the file's new size
  // and blocks, as a write that grows a data file does.
  kAppend,
  // Into space past the blocks in use that was written with zeros (and
  // flushed) beforehand: what a data file padded ahead of its log sees.
  kIntoZeroed,
  // Into space reserved with fallocate but never written: its extents are
  // still marked unwritten, and the first write changes them.
  kIntoAllocated,
};

// The seconds of each of `repeats` fdatasyncs; empty when the file cannot be
// used (or the file system cannot reserve space, for kIntoAllocated).
std::vector<double> flushSeconds(const std::string& folder, int repeats,
                                 FlushProbe probe = FlushProbe::kInPlace);

// The median of `times`, or a negative value when there are none.
double medianOf(std::vector<double> times);

// Seconds per fdatasync, or a negative value when the file cannot be used.
double medianFlushSeconds(const std::string& folder, int repeats,
                          FlushProbe probe = FlushProbe::kInPlace);

}  // namespace vellico::bench
