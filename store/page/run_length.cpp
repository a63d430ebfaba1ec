#include "store/page/run_length.h"

#include <bit>
#include <cstring>

namespace vellico::store {
namespace {

// Only runs at least this long are worth a repeat count.
constexpr std::size_t kShortestRun = 4;
// Counts never exceed a slot; four 7-bit groups are more than enough.
constexpr int kLongestCount = 4;

void writeCount(std::size_t count, std::vector<std::uint8_t>& output) {
  while (count >= 0x80) {
    output.push_back(static_cast<std::uint8_t>(count & 0x7F) | 0x80);
    count >>= 7;
  }
  output.push_back(static_cast<std::uint8_t>(count));
}

// Eight bytes with the first in the lowest bits, whatever the machine's order.
std::uint64_t load64(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Index of the lowest byte of `word` that is zero; REQUIRES some byte is.
// Borrows of the zero-byte test only reach bytes above a zero one, so the
// lowest flag is exact.
std::size_t firstZeroByte(std::uint64_t word) {
  const std::uint64_t flags = (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
  return static_cast<std::size_t>(std::countr_zero(flags) / 8);
}

constexpr std::size_t kBlock = 64;

// True when any of the kBlock bytes at `at` differs from `pattern`'s byte.
// No early exit inside the block, so the compiler can use wide registers.
bool differsIn(const std::uint8_t* at, std::uint64_t pattern) {
  std::uint64_t differs = 0;
  for (std::size_t i = 0; i < kBlock; i += 8) differs |= load64(at + i) ^ pattern;
  return differs != 0;
}

// How many bytes from `position` on equal the byte there (at least 1). Whole
// pages pass through here at every commit, mostly long runs of blanks, so
// whole blocks are compared per step and eight bytes at a time near the end.
std::size_t runLength(std::span<const std::uint8_t> input, std::size_t position) {
  const std::uint8_t* const data = input.data();
  const std::size_t length = input.size();
  const std::uint64_t pattern = 0x0101010101010101ULL * data[position];
  std::size_t end = position + 1;
  while (end + kBlock <= length && !differsIn(data + end, pattern)) end += kBlock;
  while (end + 8 <= length) {
    const std::uint64_t differs = load64(data + end) ^ pattern;
    if (differs != 0) {
      // The first differing byte.
      return end + static_cast<std::size_t>(std::countr_zero(differs) / 8) - position;
    }
    end += 8;
  }
  while (end < length && data[end] == data[position]) ++end;
  return end - position;
}

// The first position from `from` on where four equal bytes begin, or the
// input's length. Scanning from the start of a run, this is where the first
// run of four or more begins: every shorter run before it is skipped whole,
// exactly as stepping run by run would. Eight positions are tested per step.
std::size_t nextRunStart(std::span<const std::uint8_t> input, std::size_t from) {
  static_assert(kShortestRun == 4, "the tests below compare four bytes");
  const std::uint8_t* const data = input.data();
  const std::size_t length = input.size();
  std::size_t at = from;
  while (at + 3 + 8 <= length) {
    const std::uint64_t word = load64(data + at);
    // A zero byte k: bytes at + k to at + k + 3 are equal.
    const std::uint64_t unequal = (word ^ load64(data + at + 1)) | (word ^ load64(data + at + 2)) |
                                  (word ^ load64(data + at + 3));
    if (((unequal - 0x0101010101010101ULL) & ~unequal & 0x8080808080808080ULL) != 0) {
      return at + firstZeroByte(unequal);
    }
    at += 8;
  }
  for (; at + 3 < length; ++at) {
    if (data[at] == data[at + 1] && data[at] == data[at + 2] && data[at] == data[at + 3]) return at;
  }
  return length;
}

}  // namespace

bool readRunCount(std::span<const std::uint8_t> input, std::size_t& position, std::size_t& count) {
  count = 0;
  for (int group = 0; group < kLongestCount; ++group) {
    if (position >= input.size()) return false;
    const std::uint8_t byte = input[position++];
    count |= static_cast<std::size_t>(byte & 0x7F) << (7 * group);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

std::size_t compressRuns(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output) {
  output.clear();
  const std::size_t length = input.size();
  std::size_t position = 0;  // always the start of a run
  std::size_t pending = 0;   // first byte not yet written
  bool anyRun = false;
  for (;;) {
    position = nextRunStart(input, position);
    if (position == length) break;
    const std::size_t run = runLength(input, position);
    // The literals include the run's first byte, which the repeat copies.
    writeCount(position + 1 - pending, output);
    output.insert(output.end(), input.begin() + static_cast<std::ptrdiff_t>(pending),
                  input.begin() + static_cast<std::ptrdiff_t>(position + 1));
    writeCount(run - 1, output);
    position += run;
    pending = position;
    anyRun = true;
  }
  if (!anyRun) {
    output.clear();
    return length;
  }
  writeCount(length - pending, output);
  output.insert(output.end(), input.begin() + static_cast<std::ptrdiff_t>(pending), input.end());
  return output.size();
}

void RunWriter::begin() {
  out_.clear();
  pending_.clear();
  haveLast_ = false;
}

void RunWriter::literals(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  pending_.insert(pending_.end(), bytes, bytes + count);
  last_ = bytes[count - 1];
  haveLast_ = true;
}

void RunWriter::repeat(std::uint8_t byte, std::size_t count) {
  if (count == 0) return;
  // A repeat copies the byte expanded last; when that is another (or none),
  // the first copy is written as a literal.
  if (!haveLast_ || last_ != byte) {
    pending_.push_back(byte);
    last_ = byte;
    haveLast_ = true;
    if (--count == 0) return;
  }
  flushLiterals();
  writeCount(count, out_);
}

void RunWriter::flushLiterals() {
  writeCount(pending_.size(), out_);
  out_.insert(out_.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

const std::vector<std::uint8_t>& RunWriter::finish() {
  if (!pending_.empty()) flushLiterals();
  return out_;
}

bool expandRuns(std::span<const std::uint8_t> input, std::size_t expandedLength,
                std::vector<std::uint8_t>& output) {
  // Sized once and filled in place: every page load runs through here.
  output.resize(expandedLength);
  std::uint8_t* const out = output.data();
  std::size_t written = 0;
  std::size_t position = 0;
  while (written < expandedLength) {
    std::size_t literals = 0;
    if (!readRunCount(input, position, literals)) return false;
    if (literals > input.size() - position || literals > expandedLength - written) {
      return false;
    }
    if (literals > 0) std::memcpy(out + written, input.data() + position, literals);
    written += literals;
    position += literals;
    if (written == expandedLength) break;
    std::size_t repeats = 0;
    if (!readRunCount(input, position, repeats)) return false;
    if (repeats > expandedLength - written) return false;
    if (repeats > 0 && written == 0) return false;  // nothing to repeat yet
    if (repeats > 0) {
      std::memset(out + written, out[written - 1], repeats);
      written += repeats;
    }
  }
  return true;
}

}  // namespace vellico::store
