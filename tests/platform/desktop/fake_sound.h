// A sound for tests: it plays nothing and remembers what it was asked to.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/desktop/sound.h"

namespace vellico::platform::test {

class FakeSound : public Sound {
 public:
  bool play(const QString& file, SoundOptions) override {
    played << file;
    return playable;
  }
  void stop() override { ++stops; }

  bool playable = true;
  QStringList played;
  int stops = 0;
};

}  // namespace vellico::platform::test
