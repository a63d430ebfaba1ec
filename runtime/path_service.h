// The path service: the full path of a file name.
//
// Relative names are taken in the process's current directory; "." and ".."
// and repeated slashes are resolved by the text alone (no links followed).
// Directories keep their letter case; only the file's own name is put in
// upper case (ASCII letters only, so UTF-8 names stay intact), so "data" and
// "DATA" name the same file DATA.VDB. A file name without an extension gets
// the default one; a name that ends with "." gets none (trailing dots and
// blanks of the file's own name are dropped, as the original platform does).
// Full paths compare byte by byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellico::runtime {

inline constexpr std::size_t kPathLimit = 144;  // a full path must be shorter

// Makes `name` a full path into `*result`. Returns 0, 45 for an empty name,
// a name that is no file name (ends in "/", "." or ".."), or a name or full
// path of 144 characters or more, or the file layer's error when the current
// directory cannot be read. `defaultExtension` includes its dot (".VDB") or
// is empty.
int fullPath(std::string_view name, std::string_view defaultExtension, std::string* result);

}  // namespace vellico::runtime
