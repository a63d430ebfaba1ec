// The settings of one open text file and the option texts that change them.
//
// An option text is a list separated by "/", each item KEYWORD=value or a
// bare KEYWORD (which only asks for the current value). Keywords and the
// values ON/OFF are matched without regard to letter case; blanks around a
// keyword or value are ignored. Keywords:
//
//   CLIP=ON|OFF        trailing blanks of a record are not written (ON)
//   ENDOFRECORD=n,c1,..,cn  the line end becomes the n bytes c1..cn
//   FILEBUFFERS=n      the read buffer becomes n x 512 bytes
//   QUICKSCAN=ON|OFF   the file size is not re-read before each read (ON)
//   TAB=n              tab expansion, see line_reader.h
//
// Each answers with its value before the change: "ON"/"OFF", the raw bytes
// of the line end, the buffer size in bytes as a decimal text, the tab
// setting as a decimal text. An unknown keyword is ignored (empty answer).
//
// A value that cannot be taken leaves the setting as it was and the item is
// otherwise ignored, like an unknown keyword, so that a mistyped option
// never stops a file from opening. Values taken:
//   CLIP, QUICKSCAN  exactly ON or OFF
//   TAB          a decimal number in the signed 32-bit range
//   ENDOFRECORD  1 <= n <= kMaxEndOfRecord, exactly n further numbers 0..255
//   FILEBUFFERS  1 <= n <= kMaxFileBuffers; the buffer never shrinks below
//                twice the record length
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellico::textdrv {

inline constexpr std::size_t kMaxEndOfRecord = 255;
inline constexpr std::uint32_t kBufferUnit = 512;
inline constexpr std::uint32_t kMaxFileBuffers = 256;  // 128 KiB
inline constexpr std::int32_t kTabKeepsTab = -100;

struct LineSettings {
  std::string endOfRecord = "\r\n";  // never empty
  std::int32_t tab = 8;
  bool clip = true;
  bool quickScan = false;
  std::uint32_t bufferSize = kBufferUnit;

  // The settings of a fresh open: the defaults, with the larger buffer and
  // quick scan for the deny-write and deny-all sharing bits (0x10, 0x20).
  static LineSettings forOpen(std::uint32_t mode, std::uint32_t recordLength);
};

// Applies one option item; stores the answer (the value before any change)
// in `answer` when it is not null. Returns true when the keyword is known.
bool applyLineOption(LineSettings& settings, std::string_view item, std::uint32_t recordLength,
                     std::string* answer);

// Applies every item of a "/"-separated option list, in order.
void applyLineOptions(LineSettings& settings, std::string_view list, std::uint32_t recordLength);

}  // namespace vellico::textdrv
