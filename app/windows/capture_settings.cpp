#include "app/windows/capture_settings.h"

#include "app/windows/profile_settings.h"
#include "runtime/fixed_text.h"

namespace vellico::app {

bool readFetchTitles() {
  return readSetting(kFetchTitlesKey) != "0";
}

void writeFetchTitles(bool fetch) {
  writeSetting(kFetchTitlesKey, fetch ? "1" : "0");
}

std::string readLastCaptureFolder() {
  return std::string(runtime::trimTrailingBlanks(readSetting(kLastCaptureFolderKey)));
}

void writeLastCaptureFolder(const std::string& folder) {
  const std::string name(runtime::trimTrailingBlanks(folder));
  // An empty value removes the key: a blank folder is Unfiled.
  if (name.empty()) {
    removeSetting(kLastCaptureFolderKey);
  } else {
    writeSetting(kLastCaptureFolderKey, name);
  }
}

}  // namespace vellico::app
