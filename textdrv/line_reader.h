// Reading one line of a text file into a record.
//
// A line starts at a byte offset and runs to the end-of-record sequence,
// which is consumed with it. Bytes are examined through a buffer window;
// everything at and after the end of the file reads as a Ctrl-Z (26).
// Copying stops when the record is full, at the line end, or before a
// Ctrl-Z. Tabs (9) are expanded by the tab setting t:
//   t = 0     the tab disappears
//   t = -100  the tab is kept as the character 9
//   t > 0     blanks up to the next multiple of t
//   t < 0     -t blanks
// never beyond the record. A line that did not end (longer than the record,
// or stopped at a Ctrl-Z) has the rest skipped up to and including its
// end-of-record sequence or the next Ctrl-Z, whichever comes first; so a
// Ctrl-Z ends the line it is in, and a line that starts with one is the end
// of the data. The bytes consumed, skipped ones included, are the line's
// length in the file, so the lengths of consecutive lines add up to the
// bytes read.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/file_system.h"
#include "textdrv/line_settings.h"

namespace vellico::textdrv {

inline constexpr unsigned char kCtrlZ = 26;
inline constexpr unsigned char kTab = 9;

// A buffer window over a file, kept between reads so that consecutive
// lines come from one read of the operating system.
class ReadWindow {
 public:
  // Changes the buffer size; drops what the window holds.
  void resize(std::uint32_t size);
  // Forgets the window's bytes (after a write or when others may write).
  void invalidate() { length_ = 0; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(buffer_.size()); }

  // Makes the window hold `offset` (below `end`), reading from `file` at
  // `offset` when it does not. A read that ends early lowers `end` to the
  // bytes the file really has. Returns 0 or the file layer's error.
  int cover(platform::File& file, std::uint64_t offset, std::uint64_t& end);

  // REQUIRES: cover() succeeded for `offset`.
  unsigned char at(std::uint64_t offset) const { return buffer_[offset - start_]; }
  // Bytes held from `offset` on. REQUIRES: cover() succeeded for `offset`.
  std::uint64_t heldFrom(std::uint64_t offset) const { return start_ + length_ - offset; }
  const unsigned char* data(std::uint64_t offset) const { return &buffer_[offset - start_]; }

 private:
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(kBufferUnit);
  std::uint64_t start_ = 0;
  std::uint64_t length_ = 0;
};

struct LineRead {
  int error = 0;               // 0, 33 at the end of the data, or the file layer's error
  std::uint64_t consumed = 0;  // file bytes the line occupies
  std::uint32_t copied = 0;    // characters placed in the record
};

// Reads the line at 0-based `offset` of a file of `fileSize` bytes into
// `record` (which the caller has cleared). A line that starts at or past the
// end or at a Ctrl-Z is error 33. REQUIRES: recordLength > 0.
LineRead readLine(platform::File& file, ReadWindow& window, std::uint64_t offset,
                  std::uint64_t fileSize, const LineSettings& settings, char* record,
                  std::uint32_t recordLength);

}  // namespace vellico::textdrv
