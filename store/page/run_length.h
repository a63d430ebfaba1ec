// Run-length compression of a page's record area.
//
// The compressed form is a sequence of pairs: a literal count, that many
// literal bytes, then a repeat count, which asks for that many further
// copies of the last byte written. Counts take 7 bits per byte, least
// significant group first, bit 7 set on every byte but the last (300 is
// 0xAC 0x02). The stream ends as soon as the output reaches its known
// length, right after a literal run or right after a repeat. Only runs of
// 4 or more equal bytes are encoded; the first pair always has at least one
// literal byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vellico::store {

// Compresses `input` into `output` and returns the compressed length, or
// input.size() (with `output` left empty) when it holds no run to encode.
std::size_t compressRuns(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output);

// Expands `input` into exactly `expandedLength` bytes of `output`. False when
// the stream is malformed: it runs out, or a count overshoots.
bool expandRuns(std::span<const std::uint8_t> input, std::size_t expandedLength,
                std::vector<std::uint8_t>& output);

// Builds a run-length stream piece by piece of what it expands to, in
// order: records of a page are re-coded on their own this way while the
// page's stream is read, without expanding them. Any pieces make a valid
// stream; runs are not searched for.
class RunWriter {
 public:
  // Starts a new stream (the buffers are kept for reuse).
  void begin();
  void literals(const std::uint8_t* bytes, std::size_t count);
  void repeat(std::uint8_t byte, std::size_t count);
  // The stream, complete.
  const std::vector<std::uint8_t>& finish();

 private:
  void flushLiterals();

  std::vector<std::uint8_t> out_;
  std::vector<std::uint8_t> pending_;  // literals not yet written
  bool haveLast_ = false;              // a byte has been expanded so far
  std::uint8_t last_ = 0;
};

// Reads one count at `position`, which moves past it. False when the input
// ends inside the count or it has more groups than any count needs.
bool readRunCount(std::span<const std::uint8_t> input, std::size_t& position, std::size_t& count);

}  // namespace vellico::store
