#include "app/windows/capture_settings.h"

#include "platform/desktop/profile.h"
#include "runtime/fixed_text.h"

namespace vellico::app {
namespace {

constexpr char kSection[] = "vellic";

std::string readSetting(const char* key) {
  char value[256] = {};
  platform::GetProfileStringA(kSection, key, "", value, sizeof value);
  return value;
}

}  // namespace

bool readFetchTitles() {
  return readSetting(kFetchTitlesKey) != "0";
}

void writeFetchTitles(bool fetch) {
  platform::WriteProfileStringA(kSection, kFetchTitlesKey, fetch ? "1" : "0");
}

std::string readLastCaptureFolder() {
  return std::string(runtime::trimTrailingBlanks(readSetting(kLastCaptureFolderKey)));
}

void writeLastCaptureFolder(const std::string& folder) {
  const std::string name(runtime::trimTrailingBlanks(folder));
  // An empty value removes the key: a blank folder is Unfiled.
  platform::WriteProfileStringA(kSection, kLastCaptureFolderKey,
                                name.empty() ? nullptr : name.c_str());
}

}  // namespace vellico::app
