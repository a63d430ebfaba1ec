// What the capture window keeps in the profile (section "vellic"): whether
// it fetches the copied page's title (on unless switched off in "Setup"),
// and the folder the last captured bookmark went to, which its folder list
// offers next time (none kept: none offered, and the bookmark is Unfiled).
#pragma once

#include <string>

namespace vellico::app {

inline constexpr char kFetchTitlesKey[] = "fetchtitles";       // "1" or "0"
inline constexpr char kLastCaptureFolderKey[] = "lastfolder";  // a stored folder name

bool readFetchTitles();
void writeFetchTitles(bool fetch);

// The stored name (field text) of the last capture's folder; empty for
// none or Unfiled.
std::string readLastCaptureFolder();
void writeLastCaptureFolder(const std::string& folder);

}  // namespace vellico::app
