#include "platform/desktop/sound.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QAudioDevice>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "runtime/byte_order.h"

namespace vellico::platform {
namespace {

void systemBeep() {
  QApplication::beep();
}

testing::DefaultSound defaultSound = &systemBeep;

// The sound started without waiting, kept until it ends or the next call.
QPointer<QSoundEffect> backgroundSound;

Sound* replacementSound = nullptr;

// A sound that never reports its end must not hold the program for good.
constexpr int kLongestWaitMs = 60000;

void stopBackgroundSound() {
  if (backgroundSound) {
    backgroundSound->stop();
    backgroundSound->deleteLater();
  }
  backgroundSound = nullptr;
}

// Runs events, except user input, until `done` holds or `limitMs` passed.
template <typename Done>
void waitUntil(QSoundEffect& effect, Done done, int limitMs) {
  if (done()) return;
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  const auto check = [&] {
    if (done()) loop.quit();
  };
  QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, check);
  QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, check);
  limit.start(limitMs);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Qt's sound effect stays "loading" for good on data it cannot decode, so a
// file is checked first: a RIFF/WAVE file with a PCM or float "fmt " chunk
// and a non-empty "data" chunk. Layout:
//   "RIFF" size:u32 "WAVE" { id:4 size:u32 body[size] pad-to-even }...
//   "fmt " body: format tag:u16, channels:u16, sample rate:u32,
//                bytes per second:u32, ...
// Returns the sound's length in milliseconds, or -1 when it will not play.
qint64 playableWaveLength(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray head = file.read(12);
  if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return -1;
  quint32 bytesPerSecond = 0;
  for (int chunks = 0; chunks < 64; ++chunks) {
    const QByteArray header = file.read(8);
    if (header.size() != 8) return -1;
    const quint32 size = runtime::loadLittle32(header.constData() + 4);
    const QByteArray id = header.left(4);
    if (id == "data") {
      if (bytesPerSecond == 0 || size == 0) return -1;
      return static_cast<qint64>(size) * 1000 / bytesPerSecond;
    }
    if (id == "fmt ") {
      if (size < 16 || size > 1024) return -1;
      const QByteArray body = file.read(size);
      if (body.size() != static_cast<qsizetype>(size)) return -1;
      const int tag = runtime::loadLittle16(body.constData());
      if (tag != 1 && tag != 3 && tag != 0xFFFE) return -1;
      bytesPerSecond = runtime::loadLittle32(body.constData() + 8);
      if (size % 2 != 0) file.read(1);
    } else if (!file.seek(file.pos() + size + size % 2)) {
      return -1;
    }
  }
  return -1;
}

bool listensAt(const std::string& path) {
  sockaddr_un address = {};
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  const bool ok =
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
  ::close(fd);
  return ok;
}

// Qt's audio goes through a PulseAudio server (PipeWire's stands in for
// it), and asking for outputs where none runs prints a warning on the
// terminal each time. So the server's socket is tried first, where its
// clients look for it; a server the user named in PULSE_SERVER is left to
// Qt.
bool soundServerRuns() {
  const char* named = std::getenv("PULSE_SERVER");
  if (named != nullptr && *named != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string userFolder = runtime != nullptr && *runtime != '\0'
                                     ? std::string(runtime)
                                     : "/run/user/" + std::to_string(::getuid());
  return listensAt(userFolder + "/pulse/native") || listensAt("/var/run/pulse/native");
}

// Loading a checked local file takes moments; longer means it never will.
constexpr int kLongestLoadMs = 5000;

bool loaded(QSoundEffect& effect) {
  waitUntil(
      effect,
      [&] {
        return effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Error;
      },
      kLongestLoadMs);
  return effect.status() == QSoundEffect::Ready;
}

}  // namespace

bool QtSound::play(const QString& file, SoundOptions options) {
  stopBackgroundSound();
  const bool withDefault = options.defaultSound;
  const QFileInfo info(file);
  const qint64 length = info.isFile() ? playableWaveLength(info.absoluteFilePath()) : -1;
  if (length < 0 || !soundServerRuns() || QMediaDevices::audioOutputs().isEmpty()) {
    if (withDefault) defaultSound();
    return false;
  }

  auto* effect = new QSoundEffect;
  effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
  if (!loaded(*effect)) {
    delete effect;
    if (withDefault) defaultSound();
    return false;
  }
  if (!options.toTheEnd) {
    if (options.repeat) effect->setLoopCount(QSoundEffect::Infinite);
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
      if (!effect->isPlaying()) effect->deleteLater();
    });
    backgroundSound = effect;
    effect->play();
    return true;
  }
  QElapsedTimer playing;
  playing.start();
  effect->play();
  bool started = false;
  waitUntil(
      *effect,
      [&] {
        started = started || effect->isPlaying();
        return (started && !effect->isPlaying()) || effect->status() == QSoundEffect::Error;
      },
      kLongestWaitMs);
  // Qt may call a short sound finished once it is handed to the output;
  // the call still lasts as long as the sound.
  if (started && effect->status() != QSoundEffect::Error && playing.elapsed() < length) {
    QEventLoop rest;
    QTimer::singleShot(length - playing.elapsed(), &rest, &QEventLoop::quit);
    rest.exec(QEventLoop::ExcludeUserInputEvents);
  }
  const bool played = started && effect->status() != QSoundEffect::Error;
  delete effect;
  if (!played && withDefault) defaultSound();
  return played;
}

void QtSound::stop() {
  stopBackgroundSound();
}

Sound& desktopSound() {
  static QtSound qtSound;
  return replacementSound != nullptr ? *replacementSound : qtSound;
}

Sound* replaceDesktopSound(Sound* sound) {
  return std::exchange(replacementSound, sound);
}

namespace testing {
DefaultSound setDefaultSound(DefaultSound sound) {
  const DefaultSound previous = defaultSound;
  defaultSound = sound != nullptr ? sound : &systemBeep;
  return previous;
}
}  // namespace testing

}  // namespace vellico::platform
