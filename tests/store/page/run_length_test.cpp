/*
 * Checks the run-length coder that turns a byte area into alternating literal and repeat counts,
 * and the expander that undoes it. A run's first byte travels with the literals before it, and the
 * repeat count covers the rest. Input without a run of four or more is left alone: the output is
 * empty and the returned length is the input's. Fixed streams pin the format, random areas test
 * the round trip and compare the coder with a plain reference, and damaged streams must be
 * refused.
 */
#include "store/page/run_length.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vellico::store {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes repeated(std::size_t count, std::uint8_t byte) {
  return Bytes(count, byte);
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct CompressCase {
  const char* name;
  Bytes input;
  Bytes expected;  // empty: stays as it is
};

// For "abbbbc" the stream is 2, a, b, then 3 more b, then 1, c. A run at the end still gets a
// closing literal count of 0.
TEST(RunLength, CompressesExactlyAndExpandsBack) {
  const CompressCase cases[] = {
      {"one run", repeated(10, 'x'), {1, 'x', 9, 0}},
      {"three equal bytes stay literal", Bytes{'a', 'b', 'b', 'b', 'c'}, {}},
      {"four equal bytes are a run", Bytes{'a', 'b', 'b', 'b', 'b', 'c'}, {2, 'a', 'b', 3, 1, 'c'}},
      {"count of 300 takes two bytes", repeated(301, 0), {1, 0, 0xAC, 0x02, 0}},
      {"two runs with literals between",
       joined({Bytes{'p'}, repeated(5, 'q'), Bytes{'r', 's'}, repeated(4, 't')}),
       {2, 'p', 'q', 4, 3, 'r', 's', 't', 3, 0}},
      {"run at the very end",
       Bytes{'a', 'b', 'c', 'd', 'd', 'd', 'd'},
       {4, 'a', 'b', 'c', 'd', 3, 0}},
      {"empty input", Bytes{}, {}},
  };
  for (const CompressCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes compressed;
    const std::size_t length = compressRuns(c.input, compressed);
    if (c.expected.empty()) {
      EXPECT_EQ(length, c.input.size());
      EXPECT_TRUE(compressed.empty());
      continue;
    }
    EXPECT_EQ(compressed, c.expected);
    EXPECT_EQ(length, c.expected.size());
    Bytes expanded;
    ASSERT_TRUE(expandRuns(compressed, c.input.size(), expanded));
    EXPECT_EQ(expanded, c.input);
  }
}

TEST(RunLength, LiteralCountsOfMoreThan127TakeTwoBytes) {
  Bytes input;
  // Positions 127 and 128 both hold 128, but a pair is too short for a run, so all 200 bytes stay
  // literal.
  for (int i = 0; i < 200; ++i)
    input.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? i : 255 - i));
  input.resize(input.size() + 6, 'z');
  Bytes compressed;
  compressRuns(input, compressed);
  ASSERT_GE(compressed.size(), 2u);
  // 201 literals (200 plus the run's first byte): 0xC9 0x01.
  EXPECT_EQ(compressed[0], 0xC9);
  EXPECT_EQ(compressed[1], 0x01);
  Bytes expanded;
  ASSERT_TRUE(expandRuns(compressed, input.size(), expanded));
  EXPECT_EQ(expanded, input);
}

TEST(RunLength, RandomAreasWithRunsSurviveTheRoundTrip) {
  std::mt19937 random(20261218);
  for (int round = 0; round < 300; ++round) {
    Bytes input;
    const int pieces = static_cast<int>(random() % 40);
    // May be 0, so empty inputs are covered too. Fill bytes come from just three values, so
    // neighbouring pieces often merge into longer runs.
    for (int p = 0; p < pieces; ++p) {
      const std::size_t length = 1 + random() % (random() % 4 == 0 ? 400 : 6);
      const std::uint8_t byte = static_cast<std::uint8_t>(random() % 3);
      if (random() % 2 == 0) {
        input.resize(input.size() + length, byte);
      } else {
        for (std::size_t i = 0; i < length; ++i)
          input.push_back(static_cast<std::uint8_t>(random()));
      }
    }
    Bytes compressed;
    const std::size_t length = compressRuns(input, compressed);
    if (compressed.empty()) {
      EXPECT_EQ(length, input.size());
      continue;
    }
    Bytes expanded;
    ASSERT_TRUE(expandRuns(compressed, input.size(), expanded)) << "round " << round;
    ASSERT_EQ(expanded, input) << "round " << round;
  }
}

// The compression rule written out byte by byte, as plainly as it reads:
// at each position count the run there; a run of four or more is written
// with the pending literals, a shorter one is skipped whole.
std::size_t referenceCompress(const Bytes& input, Bytes& output) {
  // Counts are written seven bits at a time, lowest first, with the high bit set while more
  // follow: 300 is 2 * 128 + 44, giving 0xAC 0x02.
  auto count = [&](std::size_t value) {
    while (value >= 0x80) {
      output.push_back(static_cast<std::uint8_t>((value & 0x7F) | 0x80));
      value >>= 7;
    }
    output.push_back(static_cast<std::uint8_t>(value));
  };
  output.clear();
  std::size_t i = 0;
  std::size_t last = 0;
  bool anyRun = false;
  while (i < input.size()) {
    std::size_t run = 1;
    while (i + run < input.size() && input[i + run] == input[i]) ++run;
    // last stays where it is, so the skipped bytes remain pending and go out with the next
    // literals.
    if (run < 4) {
      i += run;
      continue;
    }
    // The literals run from last up to and including the run's first byte. In "pqqqqqrstttt" the
    // second run starts at 8 with last at 6, so 3 literals r, s, t are written, then 3 repeats.
    count(i + 1 - last);
    output.insert(output.end(), input.begin() + static_cast<std::ptrdiff_t>(last),
                  input.begin() + static_cast<std::ptrdiff_t>(i + 1));
    count(run - 1);
    i += run;
    last = i;
    anyRun = true;
  }
  if (!anyRun) {
    output.clear();
    return input.size();
  }
  // Written even when nothing is pending, so a coded stream closes with a literal count.
  count(input.size() - last);
  output.insert(output.end(), input.begin() + static_cast<std::ptrdiff_t>(last), input.end());
  return output.size();
}

// Areas shaped like the store's pages (short texts, long blank padding,
// near-runs of two and three, runs crossing word boundaries at every
// alignment) give the same bytes as the plain rule.
TEST(RunLength, CompressionMatchesTheByteByByteRule) {
  std::mt19937 random(424242);
  for (int round = 0; round < 4000; ++round) {
    Bytes input;
    const int pieces = static_cast<int>(random() % 24);
    for (int p = 0; p < pieces; ++p) {
      // Shapes 0 to 2 fill with one byte, 0 reaching up to 6999. Shape 3 draws from two letters
      // and so makes many short runs around the limit of four; 4 and 5 use the whole alphabet.
      const std::uint32_t shape = random() % 6;
      const std::size_t length = shape == 0 ? random() % 7000 : 1 + random() % 12;
      const std::uint8_t byte = static_cast<std::uint8_t>(random() % 4 == 0 ? ' ' : random() % 3);
      if (shape <= 2) {
        input.resize(input.size() + length, byte);
      } else {
        for (std::size_t i = 0; i < length; ++i)
          input.push_back(static_cast<std::uint8_t>('a' + random() % (shape == 3 ? 2 : 26)));
      }
    }
    Bytes expected;
    const std::size_t expectedLength = referenceCompress(input, expected);
    Bytes compressed{9, 9, 9};  // whatever it held before is replaced
    const std::size_t length = compressRuns(input, compressed);
    ASSERT_EQ(length, expectedLength) << "round " << round;
    ASSERT_EQ(compressed, expected) << "round " << round;
  }
}

struct MalformedCase {
  const char* name;
  Bytes stream;
  std::size_t expandedLength;
};

// The expander gets the expected length from its caller and must reach it exactly. {1, 'a', 1}
// gives 2 bytes of 5 and is too short; {3, 'a', 'b', 'c'} has one literal too many for 2.
TEST(RunLength, MalformedStreamsAreRefused) {
  const MalformedCase cases[] = {
      {"nothing to read", {}, 4},
      {"literal count runs out of input", {5, 'a', 'b'}, 5},
      {"literals beyond the expanded length", {3, 'a', 'b', 'c'}, 2},
      {"repeat beyond the expanded length", {1, 'a', 9}, 5},
      {"repeat before any byte", {0, 4}, 4},
      {"count never ends", {0x80, 0x80, 0x80, 0x80, 0x80}, 4},
      {"stream stops before the length is reached", {1, 'a', 1}, 5},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes expanded;
    EXPECT_FALSE(expandRuns(c.stream, c.expandedLength, expanded));
  }
}

}  // namespace
}  // namespace vellico::store
