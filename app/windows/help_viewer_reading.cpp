#include "app/windows/help_viewer_reading.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "runtime/error_state.h"
#include "store/operations.h"
#include "textdrv/ascii_entry.h"

namespace vellico::app {
namespace {

// The record group with one entry: 0x18, offset 0, "ASC1:STRING", 0x12,
// width 255 (little-endian), an empty picture; then the group's end.
// clang-format off
constexpr std::array<std::uint8_t, 25> kLineDescriptors = {
    store::FieldType::kGroup,
    store::FieldType::kEntry, 0, 0, 0, 0,
    'A', 'S', 'C', '1', ':', 'S', 'T', 'R', 'I', 'N', 'G', 0,
    store::FieldType::kFixedText, kHelpLineLength & 0xFF, (kHelpLineLength >> 8) & 0xFF, 0, 0,
    0,
    0};
// clang-format on

}  // namespace

HelpFileReading::HelpFileReading(const char* fileName) : record_(kHelpLineLength, ' ') {
  declaration_.entry = &textdrv::asciiEntry;
  declaration_.name = {fileName, -1};
  declaration_.options = {"", 0};
  declaration_.owner = {nullptr, 0};
  declaration_.attributes = 0;
  declaration_.recordLength = kHelpLineLength;
  declaration_.fieldDescriptors = kLineDescriptors.data();
  declaration_.recordBuffer = record_.data();
}

HelpFileReading::~HelpFileReading() {
  if (declaration_.stateLink != nullptr) close();
}

std::int32_t HelpFileReading::open() {
  store::Open(declaration_, kHelpOpenMode);
  const std::int32_t error = runtime::errorState().code();
  // Before any read the driver's byte count is the file's size.
  fileSize_ = error == 0 ? store::Bytes(declaration_) : 0;
  return error;
}

void HelpFileReading::start() {
  store::SetFile(declaration_);
}

void HelpFileReading::resetProgress() {
  bytesRead_ = 0;
  percent_ = 0;
  thermometer_ = 0;
}

bool HelpFileReading::readSlice(HelpLines& lines) {
  bytesThisCycle_ = 0;
  while (bytesThisCycle_ < kBytesPerTick) {
    store::Next(declaration_);
    if (runtime::errorState().code() != 0) return true;
    bytesThisRead_ = store::Bytes(declaration_);
    bytesThisCycle_ += bytesThisRead_;
    bytesRead_ += bytesThisRead_;
    lines.add(HelpLine(record_));
  }
  return false;
}

bool HelpFileReading::updateProgress() {
  if (percent_ >= 100) return false;
  // Whole percent, the fraction dropped; 64 bits so large files cannot overflow.
  const std::int64_t whole =
      fileSize_ > 0 ? static_cast<std::int64_t>(bytesRead_) * 100 / fileSize_ : 100;
  percent_ = static_cast<std::uint8_t>(std::min<std::int64_t>(whole, 100));
  if (percent_ == thermometer_) return false;
  thermometer_ = percent_;
  return true;
}

std::string HelpFileReading::percentText() const {
  char number[8];
  std::snprintf(number, sizeof number, "%3u", static_cast<unsigned>(thermometer_));
  return std::string(number) + "% Completed";
}

void HelpFileReading::close() {
  store::Close(declaration_);
}

}  // namespace vellico::app
