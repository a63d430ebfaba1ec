/*
 * Checks how QtSound::play answers for files it can and cannot play, with the default sound
 * replaced by a counter. The WAV files are built byte by byte and written into a temporary folder,
 * so a test can spoil one exact part of the header. play() returns false when the file was not
 * played, and beeps then tells whether the default sound stood in. The fixture resets the counter
 * and installs countBeep before each test, and puts the former default sound back afterwards.
 */
#include "platform/desktop/sound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vellico::platform {
namespace {

// Global because countBeep takes no arguments and so has no way to reach a fixture.
int beeps = 0;
void countBeep() {
  ++beeps;
}

// Appends the lowest byte first, the order RIFF uses: 8000 is 0x1F40 and becomes 40 1F 00 00.
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// A short mono 16-bit PCM WAV of silence.
std::string silentWave(std::uint32_t samples) {
  std::string wave = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 36 bytes of header remain, plus 2 per sample,
  // so 800 samples give 1636.
  put32(wave, 36 + samples * 2);
  wave += "WAVEfmt ";
  put32(wave, 16);
  // PCM, one channel, 8000 samples a second. The byte rate of 16000 follows from the 2 bytes of
  // each 16-bit sample and must agree with the fields around it.
  put16(wave, 1);
  put16(wave, 1);
  put32(wave, 8000);
  put32(wave, 16000);
  put16(wave, 2);
  put16(wave, 16);
  wave += "data";
  put32(wave, samples * 2);
  wave += std::string(samples * 2, '\0');
  return wave;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    beeps = 0;
    previous = testing::setDefaultSound(&countBeep);
    ASSERT_TRUE(folder.isValid());
  }
  void TearDown() override { testing::setDefaultSound(previous); }
  std::string write(const char* name, const std::string& content) {
    const QString path = folder.path() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.data(), static_cast<qint64>(content.size()));
    return path.toStdString();
  }
  testing::DefaultSound previous = nullptr;
  QTemporaryDir folder;
  QtSound sound;
};

TEST_F(SoundTest, WhatCannotPlayGivesTheDefaultSound) {
  const std::string missing = folder.path().toStdString() + "/drop.wav";
  const std::string garbage = write("garbage.wav", "this is not a sound at all");
  // Thirty bytes end inside the fmt chunk, whose 16 bytes of content start at offset 20, so there
  // is no data chunk.
  const std::string truncated = write("truncated.wav", silentWave(800).substr(0, 30));
  const std::string silentNothing = write("empty-data.wav", silentWave(0));
  std::string compressed = silentWave(800);
  // Offset 20 is 12 bytes of RIFF header plus 8 of chunk header: the low byte of the format tag.
  compressed[20] = 0x55;  // a compressed format tag instead of PCM
  const std::string notPcm = write("compressed.wav", compressed);
  const std::string aFolder = folder.path().toStdString();
  for (const std::string& file :
       {missing, garbage, truncated, silentNothing, notPcm, aFolder, std::string()}) {
    beeps = 0;
    EXPECT_FALSE(sound.play(QString::fromStdString(file))) << file;
    EXPECT_EQ(beeps, 1) << file;
  }
}

// Where no sound server runs, a good file gives the default sound and the
// terminal stays quiet: Qt's audio would say on standard error that it found
// no server, at every sound.
TEST_F(SoundTest, WithoutASoundServerItBeepsQuietly) {
  const std::string wave = write("drop.wav", silentWave(800));
  // A PulseAudio client looks for its server in PULSE_SERVER and under XDG_RUNTIME_DIR, so an
  // empty folder and an unset variable hide a running one.
  QTemporaryDir emptyRuntime;
  ASSERT_TRUE(emptyRuntime.isValid());
  const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray oldServer = qgetenv("PULSE_SERVER");
  qputenv("XDG_RUNTIME_DIR", emptyRuntime.path().toLocal8Bit());
  qunsetenv("PULSE_SERVER");

  const std::string errors = (emptyRuntime.path() + "/stderr").toStdString();
  std::fflush(stderr);
  // Descriptor 2 itself is redirected, which also catches what libraries write without going
  // through this program's stderr stream.
  const int savedError = ::dup(2);
  const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(errorFile, 2);
  const bool played = sound.play(QString::fromStdString(wave));
  const bool playedAgain = sound.play(QString::fromStdString(wave));
  // Flushed before descriptor 2 goes back, or buffered text would reach the terminal and be
  // missing from the file.
  std::fflush(stderr);
  ::dup2(savedError, 2);
  ::close(savedError);
  ::close(errorFile);

  qputenv("XDG_RUNTIME_DIR", oldRuntime);
  if (!oldServer.isNull()) qputenv("PULSE_SERVER", oldServer);
  EXPECT_FALSE(played);
  EXPECT_FALSE(playedAgain);
  EXPECT_EQ(beeps, 2);
  QFile said(QString::fromStdString(errors));
  ASSERT_TRUE(said.open(QIODevice::ReadOnly));
  EXPECT_EQ(said.readAll().toStdString(), "");
}

TEST_F(SoundTest, NoDefaultFlagKeepsQuiet) {
  const std::string missing = folder.path().toStdString() + "/drop.wav";
  EXPECT_FALSE(sound.play(QString::fromStdString(missing), {.defaultSound = false}));
  sound.stop();
  EXPECT_EQ(beeps, 0);
}

TEST_F(SoundTest, AGoodFilePlaysToItsEndWhereThereIsAnOutput) {
  const std::string wave = write("drop.wav", silentWave(2400));  // 0.3 s
  QElapsedTimer took;
  took.start();
  const bool played = sound.play(QString::fromStdString(wave));
  const qint64 elapsed = took.elapsed();
  // Set by the run with a private sound server, which must take the other way.
  if (std::getenv("VELLICO_TEST_EXPECT_AUDIO") != nullptr) {
    ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty());
  }
  if (QMediaDevices::audioOutputs().isEmpty()) {
    // Nothing can play here: the beep stands in.
    EXPECT_FALSE(played);
    EXPECT_EQ(beeps, 1);
  } else {
    EXPECT_TRUE(played);
    EXPECT_EQ(beeps, 0);
    // The call returns once the sound is over, not when it starts.
    EXPECT_GE(elapsed, 300);
    // Started without waiting, then stopped.
    EXPECT_TRUE(sound.play(QString::fromStdString(wave), {.toTheEnd = false}));
    // Cutting a sound short is not a failure to play, so the count stays at 0.
    sound.stop();
    EXPECT_EQ(beeps, 0);
  }
}

}  // namespace
}  // namespace vellico::platform
