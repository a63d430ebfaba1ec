// Whole-file copy and move through the file layer.
//
// A copy is written to a temporary file beside the target, flushed, and then
// renamed over the target, so the target is either the old file or the whole
// new one, never a part. Neither operation replaces an existing target unless
// asked to; a target that is an existing directory receives the file under
// its own name. Errors are the file layer's; kFileExists for a target that
// exists.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace vellico::platform {

// `layer` is normally FileSystem::current().
FileError copyFile(FileSystem& layer, const std::string& from, const std::string& to,
                   bool replace = false);
// Renames when it can; across file systems copies and then removes the source.
FileError moveFile(FileSystem& layer, const std::string& from, const std::string& to);

// The same through the layer in use.
inline FileError copyFile(const std::string& from, const std::string& to, bool replace = false) {
  return copyFile(FileSystem::current(), from, to, replace);
}
inline FileError moveFile(const std::string& from, const std::string& to) {
  return moveFile(FileSystem::current(), from, to);
}

}  // namespace vellico::platform
