#include "repository/change_stamp.h"

#include <cstdint>

#include "platform/file_system.h"
#include "runtime/byte_order.h"

namespace vellico::repository {
namespace {

// The header's change count: 4 bytes, little-endian, at offset 24
// (store/file/file_header.h).
constexpr std::uint64_t kChangeCountOffset = 24;

}  // namespace

ChangeStamp readChangeStamp(const std::vector<QString>& files) {
  // Through the store's own file layer, so that what a test's layer holds
  // is what is read.
  platform::FileSystem& fileSystem = platform::FileSystem::current();
  ChangeStamp stamp;
  for (const QString& file : files) {
    platform::FileError error = platform::FileError::kNone;
    const std::unique_ptr<platform::File> opened =
        fileSystem.open(file.toLocal8Bit().toStdString(),
                        platform::OpenMode::kRead | platform::OpenMode::kDenyNone, &error);
    if (opened == nullptr) {
      if (error != platform::FileError::kFileNotFound) return {};
      stamp.counts.push_back(0);
      continue;
    }
    std::uint8_t bytes[4] = {};
    const platform::IoResult got = opened->read(kChangeCountOffset, bytes, sizeof bytes);
    // A new, empty file has no header yet.
    stamp.counts.push_back(got.error == platform::FileError::kNone && got.bytes == 4
                               ? runtime::loadLittle32(bytes)
                               : 0);
  }
  return stamp;
}

}  // namespace vellico::repository
