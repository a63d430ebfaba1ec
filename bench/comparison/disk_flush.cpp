/*
 * Times a 4096-byte write plus fdatasync in a scratch file, once per repetition, and reduces the
 * samples to a median. The first block and any preparation the probe asks for are fsynced before
 * the clock starts, so that only the measured write is left to flush. The file is removed whether
 * or not the run succeeds.
 */
#include "bench/comparison/disk_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace vellico::bench {
namespace {

constexpr off_t kBlock = 4096;

bool writeAll(int fd, const std::vector<char>& block, off_t at) {
  return ::pwrite(fd, block.data(), block.size(), at) == static_cast<ssize_t>(block.size());
}

// Readies the space behind the first block that the probe writes into.
bool prepare(int fd, FlushProbe probe, int repeats) {
  const off_t length = kBlock * repeats;
  if (probe == FlushProbe::kIntoAllocated) {
    return ::fallocate(fd, 0, kBlock, length) == 0 && ::fsync(fd) == 0;
  }
  if (probe == FlushProbe::kIntoZeroed) {
    const std::vector<char> zeros(static_cast<std::size_t>(length), 0);
    return ::pwrite(fd, zeros.data(), zeros.size(), kBlock) == static_cast<ssize_t>(zeros.size()) &&
           ::fsync(fd) == 0;
  }
  return true;
}

}  // namespace

std::vector<double> flushSeconds(const std::string& folder, int repeats, FlushProbe probe) {
  const std::string path = folder + "/flush-probe.bin";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  std::vector<char> block(kBlock, 'x');
  std::vector<double> times;
  bool ok = writeAll(fd, block, 0) && ::fsync(fd) == 0 && prepare(fd, probe, repeats);
  for (int i = 0; ok && i < repeats; ++i) {
    block[0] = static_cast<char>('a' + i % 26);
    // In-place probes rewrite offset 0; the others start behind the first block, so 3 repeats
    // write at 4096, 8192 and 12288, the same range prepare() covers.
    const off_t at = probe == FlushProbe::kInPlace ? 0 : kBlock * (i + 1);
    const auto start = std::chrono::steady_clock::now();
    ok = writeAll(fd, block, at) && ::fdatasync(fd) == 0;
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  ::close(fd);
  ::unlink(path.c_str());
  // The failed round has been timed and pushed too, so the samples are dropped as a whole.
  if (!ok) times.clear();
  return times;
}

double medianOf(std::vector<double> times) {
  if (times.empty()) return -1;
  // Only the middle element needs its sorted place; an even count yields the upper middle value,
  // so 1, 2, 3, 4 gives 3.
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

double medianFlushSeconds(const std::string& folder, int repeats, FlushProbe probe) {
  return medianOf(flushSeconds(folder, repeats, probe));
}

}  // namespace vellico::bench
