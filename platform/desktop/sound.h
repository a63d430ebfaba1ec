// Playing a sound file (WAV), over Qt Multimedia.
//
// A sound played to its end keeps the call until it is over, and never less
// than the sound's own length; meanwhile timers and posted events go on, but
// no user input is handled, so the window that plays it cannot be used
// twice. A file that is missing or cannot be played here (not a PCM or float
// WAV file, no audio output) gives the default sound, the system beep, unless
// the options say otherwise.
#pragma once

#include <QString>

namespace vellico::platform {

struct SoundOptions {
  bool toTheEnd = true;      // false: started, and the call returns at once
  bool repeat = false;       // with !toTheEnd: again and again until stop()
  bool defaultSound = true;  // the beep when the file cannot play
};

class Sound {
 public:
  virtual ~Sound() = default;
  // Plays `file` (relative names from the current directory), stopping a
  // sound still playing; false when the file did not play.
  virtual bool play(const QString& file, SoundOptions options = {}) = 0;
  // Stops a sound still playing.
  virtual void stop() = 0;
};

class QtSound : public Sound {
 public:
  // REQUIRES: a QApplication exists; GUI thread, for both.
  bool play(const QString& file, SoundOptions options = {}) override;
  void stop() override;
};

// The sound the program plays through: the Qt one unless a test put another
// in its place.
Sound& desktopSound();

// Puts `sound` in the Qt one's place (nullptr: the Qt one again); returns
// the one it replaces, or nullptr for the Qt one.
Sound* replaceDesktopSound(Sound* sound);

namespace testing {
// Replaces the default sound (QApplication::beep); returns the one before.
using DefaultSound = void (*)();
DefaultSound setDefaultSound(DefaultSound sound);
}  // namespace testing

}  // namespace vellico::platform
