/*
 * Playing a sound file is checked by its return value and by how often the default sound is asked
 * for. The fixture swaps the default sound for a counter and puts the previous one back
 * afterwards, and it offers a temporary folder for the wave files the tests build byte by byte.
 * The counter is shared by the tests, so it is set back to zero before each of them.
 */
#include "platform/desktop/sound.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <cstdint>
#include <string>

namespace vellico::platform {
namespace {

int beeps = 0;
void countBeep() {
  ++beeps;
}

// Writes the lowest byte first, as WAV needs on any machine: 16 becomes 10 00 00 00 in hex.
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
  // The RIFF size leaves out its own first eight bytes. With 800 samples it is 36 + 1600 = 1636,
  // for a file of 1644 bytes.
  put32(wave, 36 + samples * 2);
  wave += "WAVEfmt ";
  put32(wave, 16);
  put16(wave, 1);
  put16(wave, 1);
  put32(wave, 8000);
  // Bytes per second: 8000 samples of two bytes each.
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
    // Saved before the assertion below, because TearDown still runs when SetUp fails and needs the
    // value to restore.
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
};

TEST_F(SoundTest, WhatCannotPlayGivesTheDefaultSound) {
  const std::string missing = folder.path().toStdString() + "/drop.wav";
  const std::string garbage = write("garbage.wav", "this is not a sound at all");
  // Thirty bytes end inside the format chunk: 20 bytes lead up to its content and only 10 of its
  // 16 follow, so there is no data chunk.
  const std::string truncated = write("truncated.wav", silentWave(800).substr(0, 30));
  const std::string aFolder = folder.path().toStdString();
  for (const std::string& file : {missing, garbage, truncated, aFolder, std::string()}) {
    beeps = 0;
    EXPECT_EQ(sndPlaySoundA(file.c_str(), 0), kFalse) << file;
    EXPECT_EQ(beeps, 1) << file;
  }
}

TEST_F(SoundTest, NoDefaultFlagKeepsQuiet) {
  const std::string missing = folder.path().toStdString() + "/drop.wav";
  EXPECT_EQ(sndPlaySoundA(missing.c_str(), SND_NODEFAULT), kFalse);
  // A null name counts as success and makes no beep even without the flag, unlike the empty name
  // in the test above.
  EXPECT_EQ(sndPlaySoundA(nullptr, 0), kTrue);
  EXPECT_EQ(beeps, 0);
}

TEST_F(SoundTest, AGoodFilePlaysToItsEndWhereThereIsAnOutput) {
  const std::string wave = write("drop.wav", silentWave(800));  // 0.1 s
  const BOOL played = sndPlaySoundA(wave.c_str(), 0);
  // The expected result depends on the machine, so both outcomes are accepted, each with its
  // matching beep count.
  if (QMediaDevices::audioOutputs().isEmpty()) {
    // Nothing can play here: the beep stands in.
    EXPECT_EQ(played, kFalse);
    EXPECT_EQ(beeps, 1);
  } else {
    EXPECT_EQ(played, kTrue);
    EXPECT_EQ(beeps, 0);
  }
}

}  // namespace
}  // namespace vellico::platform
