#include "repository/change_stamp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "runtime/byte_order.h"

namespace vellico::repository {
namespace {

// The header's change count: 4 bytes, little-endian, at offset 24
// (store/file/file_header.h).
constexpr off_t kChangeCountOffset = 24;

}  // namespace

ChangeStamp readChangeStamp(const std::vector<QString>& files) {
  ChangeStamp stamp;
  for (const QString& file : files) {
    const int fd = ::open(file.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) return {};
      stamp.counts.push_back(0);
      continue;
    }
    std::uint8_t bytes[4] = {};
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, kChangeCountOffset);
    ::close(fd);
    // A new, empty file has no header yet.
    stamp.counts.push_back(got == 4 ? runtime::loadLittle32(bytes) : 0);
  }
  return stamp;
}

}  // namespace vellico::repository
