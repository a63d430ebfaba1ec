// The help viewer's file reading: the declaration ASC1:ASCIIFILE over the
// text-line driver and the slice read at each tick of the progress window,
// with the percentage that the window shows. Needs no window, so the
// slicing can be checked on its own.
//
// The declaration is named by ASCIIFILENAME (a NUL-terminated variable), has
// no options, no attributes, no keys and one field, ASC1:STRING, a STRING(255).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/fixed_text.h"
#include "store/table_declaration.h"
#include "ui/memory_list.h"

namespace vellico::app {

inline constexpr std::uint32_t kHelpLineLength = 255;
// The help text is opened read-only with no sharing, so it cannot change while read.
inline constexpr std::int32_t kHelpOpenMode = 0x10;
// Bytes read per tick before the window gets its events again.
inline constexpr std::int32_t kBytesPerTick = 20000;

using HelpLine = runtime::String<kHelpLineLength>;
using HelpLines = ui::MemoryList<HelpLine>;  // QUEUE:ASCII

class HelpFileReading {
 public:
  // `fileName` is ASCIIFILENAME; it is read at each open.
  explicit HelpFileReading(const char* fileName);
  ~HelpFileReading();
  HelpFileReading(const HelpFileReading&) = delete;
  HelpFileReading& operator=(const HelpFileReading&) = delete;

  // Opens the file with mode 0x10; returns the error code (0: open) and
  // takes the file size (ASCIIFILESIZE) on success.
  std::int32_t open();
  // The bytes read and the percentage back to 0.
  void resetProgress();
  // Sets reading to the file's start.
  void start();
  // One tick's slice: lines are read and appended until about 20000 bytes
  // have been consumed. Returns true when a read failed, which ends the
  // reading (the end of the data is such a failure).
  bool readSlice(HelpLines& lines);
  // Recomputes the percentage from the bytes read; true when the shown value
  // (PROGRESS:THERMOMETER) changed.
  bool updateProgress();
  void close();

  std::int32_t fileSize() const { return fileSize_; }
  std::int32_t bytesRead() const { return bytesRead_; }
  std::uint8_t percent() const { return percent_; }
  // The progress bar's variable.
  std::uint8_t& thermometer() { return thermometer_; }
  // "nnn% Completed", the number right-aligned in 3 characters.
  std::string percentText() const;

 private:
  store::TableDeclaration declaration_{};  // ASC1:ASCIIFILE
  std::string record_;                     // ASC1:STRING
  std::int32_t fileSize_ = 0;              // ASCIIFILESIZE
  std::int32_t bytesRead_ = 0;             // ASCIIBYTESREAD
  std::int32_t bytesThisRead_ = 0;         // ASCIIBYTESTHISREAD
  std::int32_t bytesThisCycle_ = 0;        // ASCIIBYTESTHISCYCLE
  std::uint8_t percent_ = 0;               // ASCIIPERCENTPROGRESS
  std::uint8_t thermometer_ = 0;           // PROGRESS:THERMOMETER
};

}  // namespace vellico::app
