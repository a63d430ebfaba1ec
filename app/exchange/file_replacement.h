// Writing a file whole or not at all, for exports: the new contents go to a
// temporary file beside the file named, are written and synced completely,
// and only then take the name in one rename. A short write, a full disk or
// any other failure leaves the old file as it was and no temporary behind.
//
// A symbolic link is written through only when the user owns both the link
// and the file it names (someone else's link could aim the write at any of
// the user's files); otherwise it is refused. The temporary file is made
// with O_EXCL in the folder of the file actually replaced, so no link is
// ever followed to make it. POSIX only, no Qt.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vellico::app {

// Called now and then with how many of the bytes are written.
using WriteProgress = std::function<void(std::size_t written, std::size_t total)>;

// Replaces (or creates) the file at `path` with `bytes`. Returns an empty
// text when done, else why not ("No space left on device", "is a symbolic
// link owned by another user"), to follow the path and a colon.
std::string replaceFileWhole(const std::string& path, std::string_view bytes,
                             const WriteProgress& progress = {});

}  // namespace vellico::app
