#include "platform/desktop/sound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include "platform/desktop/ansi_text.h"

namespace vellico::platform {
namespace {

void systemBeep() {
  QApplication::beep();
}

testing::DefaultSound defaultSound = &systemBeep;

// The sound started without waiting, kept until it ends or the next call.
QPointer<QSoundEffect> backgroundSound;

// A sound that never reports its end must not hold the program for good.
constexpr int kLongestWaitMs = 60000;

void stopBackgroundSound() {
  if (backgroundSound) {
    backgroundSound->stop();
    backgroundSound->deleteLater();
  }
  backgroundSound = nullptr;
}

// Runs events, except user input, until `done` holds or the wait is too long.
template <typename Done>
void waitUntil(QSoundEffect& effect, Done done) {
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
    if (done()) loop.quit();
  });
  QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
    if (done()) loop.quit();
  });
  if (done()) return;
  limit.start(kLongestWaitMs);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool loaded(QSoundEffect& effect) {
  waitUntil(effect, [&] {
    return effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Error;
  });
  return effect.status() == QSoundEffect::Ready;
}

}  // namespace

BOOL sndPlaySoundA(const char* file, UINT flags) {
  stopBackgroundSound();
  if (file == nullptr) return kTrue;
  const bool withDefault = (flags & SND_NODEFAULT) == 0;
  const QFileInfo info(ansiToQString(file));
  if (!info.isFile() || !info.isReadable() || QMediaDevices::audioOutputs().isEmpty()) {
    if (withDefault) defaultSound();
    return kFalse;
  }

  auto* effect = new QSoundEffect;
  effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  if (!loaded(*effect)) {
    delete effect;
    if (withDefault) defaultSound();
    return kFalse;
  }
  if ((flags & SND_ASYNC) != 0) {
    if ((flags & SND_LOOP) != 0) effect->setLoopCount(QSoundEffect::Infinite);
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
      if (!effect->isPlaying()) effect->deleteLater();
    });
    backgroundSound = effect;
    effect->play();
    return kTrue;
  }
  effect->play();
  bool started = false;
  waitUntil(*effect, [&] {
    started = started || effect->isPlaying();
    return (started && !effect->isPlaying()) || effect->status() == QSoundEffect::Error;
  });
  const bool played = started && effect->status() != QSoundEffect::Error;
  delete effect;
  if (!played && withDefault) defaultSound();
  return played ? kTrue : kFalse;
}

namespace testing {
DefaultSound setDefaultSound(DefaultSound sound) {
  const DefaultSound previous = defaultSound;
  defaultSound = sound != nullptr ? sound : &systemBeep;
  return previous;
}
}  // namespace testing

}  // namespace vellico::platform
