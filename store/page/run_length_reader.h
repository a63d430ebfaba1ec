// Sequential reading of a run-length stream (the form run_length.h writes)
// straight into where its bytes are wanted. Pages are loaded through it: the
// records are decoded while the stream expands, without an expanded copy of
// the page in between (a bookmark's data page expands to 13 KB, mostly
// blanks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vellico::store {

class RunReader {
 public:
  // `input` expands to exactly `expandedLength` bytes.
  RunReader(std::span<const std::uint8_t> input, std::size_t expandedLength)
      : input_(input), expandedLength_(expandedLength) {}

  // The next `count` expanded bytes into `to`. False when the stream is
  // malformed (it runs out, or a count overshoots) or would have to expand
  // past its length; what was read before stays read.
  bool read(std::uint8_t* to, std::size_t count);
  // The next at most `most` expanded bytes as the stream holds them: either
  // `length` literal bytes at `literals`, or (with `literals` null) `length`
  // copies of `repeated`. False as read is.
  struct Piece {
    const std::uint8_t* literals = nullptr;
    std::uint8_t repeated = 0;
    std::size_t length = 0;
  };
  bool readPiece(std::size_t most, Piece& piece);
  // All of the expanded length has been read.
  bool finished() const { return produced_ == expandedLength_; }

 private:
  bool nextRun();

  std::span<const std::uint8_t> input_;
  std::size_t expandedLength_;
  std::size_t position_ = 0;  // in the input
  std::size_t produced_ = 0;  // expanded bytes read so far
  std::size_t literalsLeft_ = 0;
  std::size_t repeatsLeft_ = 0;
  bool literalCountNext_ = true;  // counts alternate: literal, repeat, literal...
  std::uint8_t last_ = 0;         // the last byte expanded, which repeats copy
};

}  // namespace vellico::store
