#include "bench/comparison/disk_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace vellico::bench {

double medianFlushSeconds(const std::string& folder, int repeats, bool append) {
  const std::string path = folder + "/flush-probe.bin";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  std::vector<char> block(4096, 'x');
  std::vector<double> times;
  bool ok = ::pwrite(fd, block.data(), block.size(), 0) == static_cast<ssize_t>(block.size()) &&
            ::fsync(fd) == 0;
  for (int i = 0; ok && i < repeats; ++i) {
    block[0] = static_cast<char>('a' + i % 26);
    const auto start = std::chrono::steady_clock::now();
    const off_t at = append ? static_cast<off_t>(block.size()) * (i + 1) : 0;
    ok = ::pwrite(fd, block.data(), block.size(), at) == static_cast<ssize_t>(block.size()) &&
         ::fdatasync(fd) == 0;
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  ::close(fd);
  ::unlink(path.c_str());
  if (!ok || times.empty()) return -1;
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

}  // namespace vellico::bench
