// Reading a run-length stream piece by piece gives what expanding it whole
// gives, and refuses exactly the streams that expanding refuses.
#include "store/page/run_length_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "store/page/run_length.h"

namespace vellico::store {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Page-like input: literal stretches and runs of blanks or zeros.
Bytes pageLike(std::mt19937& random) {
  // There is always at least one part of at least one byte, so the input is never empty. About a
  // quarter of the parts may reach 3000 bytes, long enough for a run to span several reads.
  Bytes bytes;
  const std::size_t parts = 1 + random() % 12;
  for (std::size_t p = 0; p < parts; ++p) {
    const std::size_t length = 1 + random() % (random() % 4 == 0 ? 3000 : 40);
    if (random() % 2 == 0) {
      bytes.insert(bytes.end(), length, random() % 2 == 0 ? ' ' : 0);
    } else {
      for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(random()));
    }
  }
  return bytes;
}

// Reads all of `length` bytes in pieces of random sizes; false where the reader refuses.
bool readInPieces(std::mt19937& random, const Bytes& stream, std::size_t length, Bytes& out) {
  RunReader reader(stream, length);
  // Prefilled so that bytes the reader claims to have written but skipped are likely to show up in
  // the comparison.
  out.assign(length, 0xEE);
  std::size_t at = 0;
  while (at < length) {
    const std::size_t piece = std::min<std::size_t>(length - at, 1 + random() % 700);
    if (!reader.read(out.data() + at, piece)) return false;
    at += piece;
  }
  // Delivering all the bytes is not enough; the reader must also agree that the stream is
  // finished.
  return reader.finished();
}

TEST(RunReader, ReadsWhatExpandingGivesInPiecesOfAnySize) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 2000; ++trial) {
    const Bytes input = pageLike(random);
    Bytes stream;
    // An input without runs reports its own length and leaves the stream empty, which the reader
    // would refuse.
    if (compressRuns(input, stream) == input.size()) continue;  // nothing to expand
    Bytes out;
    ASSERT_TRUE(readInPieces(random, stream, input.size(), out)) << "trial " << trial;
    EXPECT_EQ(out, input) << "trial " << trial;
  }
}

TEST(RunReader, RefusesWhatExpandingRefuses) {
  struct Case {
    const char* what;
    Bytes stream;
    std::size_t length;
  };
  // Each length is what the caller expects, since the stream does not carry it. {1, 'a', 9} means
  // one literal and nine repeats, 10 bytes where 5 are allowed; {1, 'a', 2} yields only 3 of 8.
  const Case cases[] = {
      {"repeat before any literal", {0, 5}, 5},
      {"literal count past the input", {9, 'a', 'b'}, 9},
      {"literal count past the length", {4, 'a', 'b', 'c', 'd'}, 3},
      {"repeat count past the length", {1, 'a', 9}, 5},
      {"stream ends early", {1, 'a', 2}, 8},
      {"count of five groups", {0x81, 0x80, 0x80, 0x80, 0x01}, 3},
      {"empty stream", {}, 1},
  };
  for (const Case& c : cases) {
    Bytes expanded;
    EXPECT_FALSE(expandRuns(c.stream, c.length, expanded)) << c.what;
    std::mt19937 random(1);
    Bytes out;
    EXPECT_FALSE(readInPieces(random, c.stream, c.length, out)) << c.what;
  }
  // Damaged streams: the reader and the whole expansion agree on every one.
  std::mt19937 random(11);
  for (int trial = 0; trial < 3000; ++trial) {
    const Bytes input = pageLike(random);
    Bytes stream;
    // Also keeps the stream from being empty, so the remainders below never divide by zero.
    if (compressRuns(input, stream) == input.size()) continue;
    stream[random() % stream.size()] = static_cast<std::uint8_t>(random());
    if (random() % 4 == 0) stream.resize(random() % stream.size());
    Bytes expanded, out;
    const bool whole = expandRuns(stream, input.size(), expanded);
    const bool pieces = readInPieces(random, stream, input.size(), out);
    ASSERT_EQ(pieces, whole) << "trial " << trial;
    // A changed literal byte can leave a valid stream with other contents, so the output is
    // compared with the whole expansion and not with the input. After a refusal the buffers may be
    // partly filled and are not compared.
    if (whole) {
      EXPECT_EQ(out, expanded) << "trial " << trial;
    }
  }
}

TEST(RunReader, NeverReadsPastTheLength) {
  Bytes stream;
  const Bytes input(100, 'z');
  // The stream is one literal z, 99 repeats and a final literal count of 0.
  ASSERT_LT(compressRuns(input, stream), input.size());
  RunReader reader(stream, input.size());
  // One byte more than the length, so the refused read below still points at real memory.
  Bytes out(101);
  EXPECT_TRUE(reader.read(out.data(), 100));
  EXPECT_TRUE(reader.finished());
  EXPECT_FALSE(reader.read(out.data() + 100, 1));
}

}  // namespace
}  // namespace vellico::store
