// libFuzzer entry: arbitrary bytes as a bookmark file of any format. The
// reading must end with a file or a refusal, never a crash, a leak or an
// unbounded cost (libFuzzer's time-out and memory limit catch those).
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "app/exchange/bookmark_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray content =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const vellico::app::BookmarkFileReading reading = vellico::app::parseBookmarkFile(content);
  if (!reading.file && reading.error.isEmpty()) __builtin_trap();  // a refusal says why
  return 0;
}
