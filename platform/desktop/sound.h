// Playing a sound file (WAV), over Qt Multimedia.
//
// Without SND_ASYNC the call returns when the sound has played to its end,
// and never before the sound's own length has passed; meanwhile timers and
// posted events go on, but no user input is handled, so the window that
// plays it cannot be used twice. A file that is missing or cannot be played
// here (not a PCM or float WAV file, no audio output) gives the default
// sound, the system beep, unless SND_NODEFAULT is given.
#pragma once

#include "platform/desktop/win_types.h"

namespace vellico::platform {

inline constexpr UINT SND_SYNC = 0x0000;
inline constexpr UINT SND_ASYNC = 0x0001;
inline constexpr UINT SND_NODEFAULT = 0x0002;
inline constexpr UINT SND_LOOP = 0x0008;  // with SND_ASYNC: until the next call

// REQUIRES: a QApplication exists; GUI thread.
// Plays `file` (relative names from the current directory); nullptr stops a
// sound still playing. Returns kFalse when the file did not play.
BOOL sndPlaySoundA(const char* file, UINT flags);

namespace testing {
// Replaces the default sound (QApplication::beep); returns the one before.
using DefaultSound = void (*)();
DefaultSound setDefaultSound(DefaultSound sound);
}  // namespace testing

}  // namespace vellico::platform
