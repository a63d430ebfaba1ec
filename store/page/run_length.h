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

// Reads one count at `position`, which moves past it. False when the input
// ends inside the count or it has more groups than any count needs.
bool readRunCount(std::span<const std::uint8_t> input, std::size_t& position, std::size_t& count);

}  // namespace vellico::store
