#include "store/run_length.h"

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

bool readCount(std::span<const std::uint8_t> input, std::size_t& position, std::size_t& count) {
  count = 0;
  for (int group = 0; group < kLongestCount; ++group) {
    if (position >= input.size()) return false;
    const std::uint8_t byte = input[position++];
    count |= static_cast<std::size_t>(byte & 0x7F) << (7 * group);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// How many bytes from `position` on equal the byte there (at least 1). Whole
// pages pass through here at every commit, mostly long runs of blanks, so
// eight bytes are compared at a time.
std::size_t runLength(std::span<const std::uint8_t> input, std::size_t position) {
  const std::uint8_t* const data = input.data();
  const std::size_t length = input.size();
  const std::uint8_t value = data[position];
  const std::uint64_t pattern = 0x0101010101010101ULL * value;
  std::size_t end = position + 1;
  while (end + sizeof pattern <= length) {
    std::uint64_t word;
    std::memcpy(&word, data + end, sizeof word);
    const std::uint64_t differs = word ^ pattern;
    if (differs != 0) {
      // The first differing byte in memory order.
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(differs)
                                                                 : std::countl_zero(differs);
      return end + static_cast<std::size_t>(bit / 8) - position;
    }
    end += sizeof word;
  }
  while (end < length && data[end] == value) ++end;
  return end - position;
}

}  // namespace

std::size_t compressRuns(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output) {
  output.clear();
  const std::size_t length = input.size();
  std::size_t position = 0;
  std::size_t pending = 0;  // first byte not yet written
  bool anyRun = false;
  while (position < length) {
    const std::size_t run = runLength(input, position);
    if (run < kShortestRun) {
      position += run;
      continue;
    }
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

bool expandRuns(std::span<const std::uint8_t> input, std::size_t expandedLength,
                std::vector<std::uint8_t>& output) {
  // Sized once and filled in place: every page load runs through here.
  output.resize(expandedLength);
  std::uint8_t* const out = output.data();
  std::size_t written = 0;
  std::size_t position = 0;
  while (written < expandedLength) {
    std::size_t literals = 0;
    if (!readCount(input, position, literals)) return false;
    if (literals > input.size() - position || literals > expandedLength - written) {
      return false;
    }
    if (literals > 0) std::memcpy(out + written, input.data() + position, literals);
    written += literals;
    position += literals;
    if (written == expandedLength) break;
    std::size_t repeats = 0;
    if (!readCount(input, position, repeats)) return false;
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
