// The per-user profile: GetProfileStringA and WriteProfileStringA over an INI
// file (ini_text.h) at $XDG_CONFIG_HOME/vellico/profile.ini, by default
// ~/.config/vellico/profile.ini. Texts are in the program's ANSI code page;
// the file is UTF-8.
//
// A write never leaves a half-written profile: the new text goes to a
// temporary file in the same folder, is flushed to the disk and then renamed
// over the old one, so after a crash at any point the profile holds either
// the old or the new value. A profile that exists but cannot be read is not
// replaced.
#pragma once

#include <string>

#include "platform/desktop/win_types.h"

namespace vellico::platform {

// Copies into `buffer` (`size` bytes, NUL-terminated, cut to fit) the value
// of `key` in `section`, or `defaultValue` (nullptr: empty) when there is
// none. With `key` nullptr: the section's key names; with `section` nullptr:
// the section names; each ended by a NUL, the list by a second one. Returns
// the number of bytes copied without the final NUL (`size` - 1 when a value
// was cut, `size` - 2 when a list was).
UINT GetProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                       UINT size);

// Sets `key` in `section` to `value`; `value` nullptr removes the key, `key`
// nullptr the whole section. Returns kFalse, changing nothing, when a name
// cannot be stored or the profile cannot be read or written.
BOOL WriteProfileStringA(const char* section, const char* key, const char* value);

// The profile's path for this user.
std::string profilePath();

namespace testing {
// The points of a write at which a test may stop it.
enum class ProfileWriteStage { kTemporaryWritten, kTemporaryFlushed };
// Called at each stage; a non-zero result (an errno) fails the write there.
// A test may also end the process inside it to play a crash.
using ProfileWriteHook = int (*)(ProfileWriteStage stage);
void setProfileWriteHook(ProfileWriteHook hook);
}  // namespace testing

}  // namespace vellico::platform
