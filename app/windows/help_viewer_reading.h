// The help viewer's file reading: a table declaration over the text-line
// driver and the slice read at each tick of the progress window,
// with the percentage that the window shows. Needs no window, so the
// slicing can be checked on its own.
//
// The declaration is named by the help file's name (a NUL-terminated
// variable), has no options, no attributes, no keys and one field, ASC1:STRING, a STRING(255).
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
using HelpLines = ui::MemoryList<HelpLine>;

class HelpFileReading {
 public:
  // `fileName` is the program's help file name; it is read at each open.
  explicit HelpFileReading(const char* fileName);
  ~HelpFileReading();
  HelpFileReading(const HelpFileReading&) = delete;
  HelpFileReading& operator=(const HelpFileReading&) = delete;

  // Opens the file with mode 0x10; returns the error code (0: open) and
  // takes the file size on success.
  std::int32_t open();
  // The bytes read and the percentage back to 0.
  void resetProgress();
  // Sets reading to the file's start.
  void start();
  // One tick's slice: lines are read and appended until about 20000 bytes
  // have been consumed. Returns true when a read failed, which ends the
  // reading (the end of the data is such a failure).
  bool readSlice(HelpLines& lines);
  // Recomputes the percentage from the bytes read; true when the progress
  // bar's value changed.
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
  store::TableDeclaration declaration_{};
  std::string record_;  // the record buffer of the field ASC1:STRING
  std::int32_t fileSize_ = 0;
  std::int32_t bytesRead_ = 0;
  std::int32_t bytesThisRead_ = 0;   // of the last line
  std::int32_t bytesThisCycle_ = 0;  // of the current tick
  std::uint8_t percent_ = 0;
  std::uint8_t thermometer_ = 0;  // the progress bar's value
};

}  // namespace vellico::app
