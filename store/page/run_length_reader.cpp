#include "store/page/run_length_reader.h"

#include <algorithm>
#include <cstring>

#include "store/page/run_length.h"

namespace vellico::store {
namespace {

// Most of a stored record is one or two long runs of blanks. Blocks of a
// fixed size are filled with plain vector stores, inline: the library's
// path for long fills is a string instruction whose cost grows with every
// byte, and a record read expands thousands of them.
void fillRun(std::uint8_t* to, std::uint8_t value, std::size_t count) {
  constexpr std::size_t kBlock = 64;
  for (; count >= kBlock; count -= kBlock, to += kBlock) std::memset(to, value, kBlock);
  std::memset(to, value, count);
}

}  // namespace

// Reads counts until one asks for bytes. Called only when the runs read so
// far are used up, so `produced_` is all that was written before this run.
bool RunReader::nextRun() {
  for (;;) {
    // The stream ends where the output reaches its length.
    if (produced_ == expandedLength_) return false;
    std::size_t count = 0;
    if (!readRunCount(input_, position_, count)) return false;
    if (count > expandedLength_ - produced_) return false;
    if (literalCountNext_) {
      if (count > input_.size() - position_) return false;
      literalsLeft_ = count;
    } else {
      if (count > 0 && produced_ == 0) return false;  // nothing to repeat yet
      repeatsLeft_ = count;
    }
    literalCountNext_ = !literalCountNext_;
    if (count > 0) return true;
  }
}

bool RunReader::read(std::uint8_t* to, std::size_t count) {
  while (count > 0) {
    if (literalsLeft_ == 0 && repeatsLeft_ == 0 && !nextRun()) return false;
    std::size_t taken = 0;
    if (literalsLeft_ > 0) {
      taken = std::min(count, literalsLeft_);
      std::memcpy(to, input_.data() + position_, taken);
      position_ += taken;
      literalsLeft_ -= taken;
      last_ = to[taken - 1];
    } else {
      taken = std::min(count, repeatsLeft_);
      fillRun(to, last_, taken);
      repeatsLeft_ -= taken;
    }
    to += taken;
    count -= taken;
    produced_ += taken;
  }
  return true;
}

bool RunReader::readPiece(std::size_t most, Piece& piece) {
  if (most == 0) return false;
  if (literalsLeft_ == 0 && repeatsLeft_ == 0 && !nextRun()) return false;
  if (literalsLeft_ > 0) {
    piece.length = std::min(most, literalsLeft_);
    piece.literals = input_.data() + position_;
    position_ += piece.length;
    literalsLeft_ -= piece.length;
    last_ = input_[position_ - 1];
  } else {
    piece.length = std::min(most, repeatsLeft_);
    piece.literals = nullptr;
    piece.repeated = last_;
    repeatsLeft_ -= piece.length;
  }
  produced_ += piece.length;
  return true;
}

}  // namespace vellico::store
