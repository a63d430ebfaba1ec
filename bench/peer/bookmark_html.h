// A browser's bookmark file (the Netscape format every browser exports) of
// the comparison's rows: one heading per folder, its bookmarks under it,
// the notes as each bookmark's description.
#pragma once

#include <string>

namespace vellico::bench {

// Writes `bookmarks` bookmarks over `folders` folders to `path`; false when
// the file cannot be written. REQUIRES: folders > 0.
bool writeBookmarkHtml(const std::string& path, int bookmarks, int folders);

}  // namespace vellico::bench
