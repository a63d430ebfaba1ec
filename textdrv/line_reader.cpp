#include "textdrv/line_reader.h"

#include <algorithm>
#include <cstring>

namespace vellico::textdrv {

void ReadWindow::resize(std::uint32_t size) {
  buffer_.assign(std::max<std::uint32_t>(size, 1), 0);
  length_ = 0;
}

int ReadWindow::cover(platform::File& file, std::uint64_t offset, std::uint64_t& end) {
  if (offset >= start_ && offset < start_ + length_) return 0;
  std::uint64_t wanted = std::min<std::uint64_t>(buffer_.size(), end - offset);
  platform::IoResult result = file.read(offset, buffer_.data(), wanted);
  length_ = 0;
  if (result.error != platform::FileError::kNone) return platform::errorCodeOf(result.error);
  start_ = offset;
  length_ = result.bytes;
  // The file is shorter than its size said (cut by someone else): it ends here.
  if (result.bytes < wanted) end = offset + result.bytes;
  return 0;
}

namespace {

// Walks the file bytes of one line through the window.
class LineScanner {
 public:
  LineScanner(platform::File& file, ReadWindow& window, std::uint64_t end)
      : file_(file), window_(window), end_(end) {}

  // The byte at `offset`; 26 at and after the end of the file.
  unsigned char byteAt(std::uint64_t offset) {
    if (offset >= end_) return kCtrlZ;
    if (int failed = window_.cover(file_, offset, end_)) {
      error_ = failed;
      return kCtrlZ;
    }
    if (offset >= end_) return kCtrlZ;
    return window_.at(offset);
  }

  // Whether the real bytes at `offset` are the end-of-record sequence.
  bool endOfRecordAt(std::uint64_t offset, const std::string& sequence) {
    if (offset + sequence.size() > end_) return false;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      if (byteAt(offset + i) != static_cast<unsigned char>(sequence[i])) return false;
    }
    return true;
  }

  // Length of the run from `offset` of bytes that need no attention: no tab,
  // no Ctrl-Z, no first byte of the line end. At most `limit`, and only what
  // the window holds (the caller has just looked at `offset`).
  std::uint64_t plainRun(std::uint64_t offset, std::uint64_t limit, unsigned char lineEnd) const {
    std::uint64_t held = std::min({window_.heldFrom(offset), end_ - offset, limit});
    const unsigned char* bytes = window_.data(offset);
    std::uint64_t n = 0;
    while (n < held && bytes[n] != kTab && bytes[n] != kCtrlZ && bytes[n] != lineEnd) ++n;
    return n;
  }
  // Length of the run from `offset` of bytes that cannot end a line: no
  // Ctrl-Z, no first byte of the line end; only what the window holds.
  std::uint64_t skipRun(std::uint64_t offset, unsigned char lineEnd) const {
    std::uint64_t held = std::min(window_.heldFrom(offset), end_ - offset);
    const unsigned char* bytes = window_.data(offset);
    std::uint64_t n = 0;
    while (n < held && bytes[n] != kCtrlZ && bytes[n] != lineEnd) ++n;
    return n;
  }
  const unsigned char* data(std::uint64_t offset) const { return window_.data(offset); }

  bool atEnd(std::uint64_t offset) const { return offset >= end_; }
  int error() const { return error_; }

 private:
  platform::File& file_;
  ReadWindow& window_;
  std::uint64_t end_;
  int error_ = 0;
};

// Blanks that a tab puts at output column `column`.
std::int64_t tabWidth(std::int32_t tab, std::uint32_t column) {
  if (tab > 0) return tab - static_cast<std::int64_t>(column % static_cast<std::uint32_t>(tab));
  return -static_cast<std::int64_t>(tab);  // 0 gives nothing; widened, so INT32_MIN is safe
}

}  // namespace

LineRead readLine(platform::File& file, ReadWindow& window, std::uint64_t offset,
                  std::uint64_t fileSize, const LineSettings& settings, char* record,
                  std::uint32_t recordLength) {
  LineRead result;
  LineScanner scan(file, window, fileSize);
  if (scan.atEnd(offset) || scan.byteAt(offset) == kCtrlZ) {
    result.error = scan.error() != 0 ? scan.error() : 33;
    return result;
  }

  const std::string& lineEnd = settings.endOfRecord;
  const unsigned char lineEndFirst = static_cast<unsigned char>(lineEnd.front());
  std::uint64_t in = 0;
  std::uint32_t out = 0;
  bool ended = false;
  while (in < recordLength && out < recordLength) {
    std::uint64_t at = offset + in;
    unsigned char byte = scan.byteAt(at);
    if (scan.error() != 0) break;
    if (byte == lineEndFirst && scan.endOfRecordAt(at, lineEnd)) {
      in += lineEnd.size();
      ended = true;
      break;
    }
    if (byte == kCtrlZ) break;
    if (byte == kTab) {
      ++in;
      if (settings.tab == kTabKeepsTab) {
        record[out++] = static_cast<char>(kTab);
      } else {
        std::int64_t blanks =
            std::min<std::int64_t>(tabWidth(settings.tab, out), recordLength - out);
        std::memset(record + out, ' ', static_cast<std::size_t>(blanks));
        out += static_cast<std::uint32_t>(blanks);
      }
      continue;
    }
    scan.byteAt(at);  // the line-end test may have moved the window
    std::uint64_t room = std::min<std::uint64_t>(recordLength - in, recordLength - out);
    std::uint64_t run = std::max<std::uint64_t>(1, scan.plainRun(at, room, lineEndFirst));
    std::memcpy(record + out, scan.data(at), static_cast<std::size_t>(run));
    in += run;
    out += static_cast<std::uint32_t>(run);
  }

  if (!ended && scan.error() == 0) {
    // Skip what did not fit, up to and including the line end or a Ctrl-Z.
    while (true) {
      std::uint64_t at = offset + in;
      unsigned char byte = scan.byteAt(at);
      if (scan.error() != 0) break;
      if (byte == kCtrlZ) {
        if (!scan.atEnd(at)) ++in;  // a real one, not the end of the file
        break;
      }
      if (byte == lineEndFirst && scan.endOfRecordAt(at, lineEnd)) {
        in += lineEnd.size();
        break;
      }
      scan.byteAt(at);  // the line-end test may have moved the window
      in += std::max<std::uint64_t>(1, scan.skipRun(at, lineEndFirst));
    }
  }
  if (scan.error() != 0) {
    result.error = scan.error();
    return result;
  }
  result.consumed = in;
  result.copied = out;
  return result;
}

}  // namespace vellico::textdrv
