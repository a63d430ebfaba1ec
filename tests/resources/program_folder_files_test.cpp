// The files installed into the program folder and the desktop entry, as
// committed in resources/: the help text as the help viewer reads it, the
// drop sound as a PCM WAV, the menu entry's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "store/driver_call.h"
#include "tests/textdrv/text_declaration.h"

namespace vellico::resources {
namespace {

// Checks the committed help text, sound and desktop entry byte by byte, without starting the
// program. readFile() hands each test the raw bytes. The help text is checked directly and then
// read again through the text driver, whose byte and line counts must match those taken from the
// raw bytes. The sound is walked chunk by chunk with the little-endian readers u32() and u16(),
// and its samples are measured afterwards. The desktop entry is split into keys and compared with
// a fixed table.
const std::string kFolder = VELLICO_RESOURCES_DIR;

// Binary mode keeps the line ends as they are stored. A file that cannot be opened fails the test
// and gives an empty string.
std::string readFile(const std::string& name) {
  std::ifstream in(kFolder + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of `text` split at CRLF, the last one kept even without one.
std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // Text that ends in CRLF adds no empty line after it: "a\r\nb" and "a\r\nb\r\n" both give "a"
  // and "b", while "a\r\n\r\n" gives "a" and an empty line.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST(HelpText, IsPlainTextWithCrlfLinesThatFitTheViewer) {
  const std::string text = readFile("help.txt");
  ASSERT_GT(text.size(), 2000u) << "a real guide, not a placeholder";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The two checks together allow CR and LF only as a pair in that order: the first looks back
    // from the LF, the second ahead from the CR.
    if (c == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at byte " << i;
    }
    if (c == '\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at byte " << i;
    }
    // Ctrl-Z would end the viewer's reading early; other controls show as junk.
    const bool allowed = c == '\t' || c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F);
    ASSERT_TRUE(allowed) << "byte " << int(c) << " at " << i;
  }
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  for (const std::string& line : crlfLines(text)) {
    // The viewer keeps 255 characters per line, tabs expanded to 8 columns.
    std::size_t columns = 0;
    // A tab moves to the next multiple of 8: from column 10 it adds 8 - 2 = 6 and reaches 16, and
    // from column 8 it adds a full 8. The longest line that passes has 254 columns.
    for (char c : line) columns = c == '\t' ? columns + 8 - columns % 8 : columns + 1;
    EXPECT_LT(columns, 255u) << line;
  }
}

TEST(HelpText, NamesWhatTheProgramOffers) {
  const std::string text = readFile("help.txt");
  // The search is for exact text, case included, so rewording one of these topics in the help
  // means changing it here too.
  for (const char* topic : {"www",
                            "http",
                            "Skip",
                            "Create New Folder",
                            "Add BookMark",
                            "Ctrl+Right",
                            "Ctrl+Left",
                            "Properties",
                            "Delete",
                            "Send E-Mail",
                            "Launch E-Mail Client",
                            "FOLDER.VDB",
                            "VELLIC.VDB",
                            "$XDG_DATA_HOME",
                            "XWayland",
                            "vstore info",
                            "vstore dump",
                            "vstore check",
                            "Import Bookmarks...",
                            "Export Bookmarks...",
                            "Unfiled",
                            "&#x041F;",
                            "xn--",
                            "vellico import",
                            "vellico export",
                            "vellico add",
                            "vellico list",
                            "vellico search",
                            "--no-fetch",
                            "Fetch Page Titles",
                            "F10",
                            "Copy Address",
                            "folder your last bookmark went",
                            "However the window ends",
                            "maximised; the text grows with it"}) {
    EXPECT_NE(text.find(topic), std::string::npos) << topic;
  }
  // What the program no longer does is not told.
  for (const char* gone : {"again at once", "Vellico empties the clipboard", "Abort ends Vellico",
                           "The address itself is not shown"}) {
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  }
}

TEST(HelpText, TextDriverReadsEveryByteAsTheViewerDoes) {
  const std::string text = readFile("help.txt");
  textdrv::testing::TextDeclaration help(kFolder + "/help.txt");
  ASSERT_EQ(help.call(store::Op::Open, 0x10), 0);
  ASSERT_EQ(help.error(), 0) << help.message();
  // Asked right after Open, Bytes gives the size of the whole file; after a Next, below, it gives
  // the size of the line just read.
  EXPECT_EQ(help.call(store::Op::Bytes), static_cast<std::int32_t>(text.size()));
  help.call(store::Op::SetFile);
  std::int64_t bytes = 0;
  std::size_t lines = 0;
  std::string first;
  while (true) {
    help.call(store::Op::Next);
    if (help.error() != 0) break;
    if (lines++ == 0) first = help.line();
    // The line's size counts its CRLF as well, which is why the sum can equal the file size.
    bytes += help.call(store::Op::Bytes);
  }
  // The loop ends on any error, so this tells the expected end of reading, 33, from a read that
  // failed midway.
  EXPECT_EQ(help.error(), 33) << help.message();
  EXPECT_EQ(bytes, static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(lines, crlfLines(text).size());
  EXPECT_EQ(first, "VELLICO 1.5 - HELP");
}

std::uint32_t u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Goes from the highest byte down, so the bytes 22 56 00 00 (hex) give 0x5622 = 22050. The cast
  // to unsigned char keeps bytes from 0x80 up from being sign-extended into the rest.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}
std::uint16_t u16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                    static_cast<unsigned char>(bytes.at(at + 1)) << 8);
}

TEST(DropSound, IsAShortAudiblePcmWaveThatStartsAndEndsQuietly) {
  const std::string wav = readFile("drop.wav");
  // 44 bytes are the 12 of the RIFF header, 8 + 16 for a plain PCM "fmt " chunk and 8 for the
  // header of "data".
  ASSERT_GE(wav.size(), 44u);
  ASSERT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out the first 8 bytes, the tag and the size field itself.
  EXPECT_EQ(u32(wav, 4), wav.size() - 8);
  ASSERT_EQ(wav.substr(8, 4), "WAVE");
  // Walk the chunks: "fmt " before "data", each padded to an even length.
  std::size_t at = 12;
  std::uint16_t channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::string samples;
  while (at + 8 <= wav.size()) {
    const std::string id = wav.substr(at, 4);
    const std::uint32_t size = u32(wav, at + 4);
    // Checked before the chunk is used, since substr() would quietly shorten samples that run past
    // the end of the file.
    ASSERT_LE(at + 8 + size, wav.size()) << id;
    if (id == "fmt ") {
      ASSERT_GE(size, 16u);
      EXPECT_EQ(u16(wav, at + 8), 1) << "PCM";
      channels = u16(wav, at + 10);
      rate = u32(wav, at + 12);
      bits = u16(wav, at + 22);
      // The byte rate and block size must follow from the other fields: 22050 * 1 * 16 / 8 = 44100
      // bytes a second, and 2 bytes a frame.
      EXPECT_EQ(u32(wav, at + 16), rate * channels * bits / 8);
      EXPECT_EQ(u16(wav, at + 20), channels * bits / 8);
    } else if (id == "data") {
      ASSERT_NE(rate, 0u) << "data before fmt";
      samples = wav.substr(at + 8, size);
    }
    // The pad byte is not part of the chunk's size: a chunk of 5 bytes takes 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  ASSERT_EQ(channels, 1);
  ASSERT_EQ(bits, 16);
  ASSERT_EQ(rate, 22050u);
  // One channel of 16 bits, as asserted above, makes two bytes a sample. The limits below
  // therefore allow between 4410 and 22050 bytes of samples.
  const double seconds = samples.size() / 2.0 / rate;
  EXPECT_GT(seconds, 0.1);
  EXPECT_LT(seconds, 0.5);
  // Samples are signed, so each is cast to int16_t before its size is taken. abs() works on int,
  // where -32768 becomes 32768 and fails the clipping check.
  int peak = 0;
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
    peak = std::max(peak, std::abs(static_cast<std::int16_t>(u16(samples, i))));
  EXPECT_GT(peak, 8000) << "audible";
  EXPECT_LT(peak, 32767) << "not clipped";
  // No click at either end.
  EXPECT_LT(std::abs(static_cast<std::int16_t>(u16(samples, 0))), 2000);
  EXPECT_LT(std::abs(static_cast<std::int16_t>(u16(samples, samples.size() - 2))), 100);
}

TEST(DesktopEntry, StartsVellicoFromTheNetworkAndUtilityMenus) {
  std::istringstream entry(readFile("vellico.desktop"));
  std::string line;
  std::getline(entry, line);
  EXPECT_EQ(line, "[Desktop Entry]");
  std::map<std::string, std::string> keys;
  // Each line after the header must be a key and value, so a blank line, a comment or a second
  // group fails here. The split is at the first '=', which leaves later ones in the value.
  while (std::getline(entry, line)) {
    // emplace() refuses a key that is already there, so a duplicate key fails too.
    const auto equals = line.find('=');
    ASSERT_NE(equals, std::string::npos) << line;
    EXPECT_TRUE(keys.emplace(line.substr(0, equals), line.substr(equals + 1)).second) << line;
  }
  const std::map<std::string, std::string> expected = {
      {"Type", "Application"}, {"Name", "Vellico"},   {"Exec", "vellico"},
      {"Icon", "vellico"},     {"Terminal", "false"}, {"Categories", "Network;Utility;"}};
  // keys[key] gives an empty string for a missing key, which then differs from the expected value.
  // Keys beyond these are accepted.
  for (const auto& [key, value] : expected) EXPECT_EQ(keys[key], value) << key;
}

}  // namespace
}  // namespace vellico::resources
