#pragma once

// Whether a deflate block that the input cut short already shows a fault in the bits that are
// there. The zlib back end asks this when zlib has run out of input: zlib notices some faults
// only after reading bits that follow them, where ISA-L reports them as soon as the bits that
// show them are in, and both back ends must give the same text for the same stream:
// - a code-lengths code with no code at all (zlib then reads every length as 0 and complains
//   of the missing end-of-block code only after the last one);
// - a repeat of the previous code length before any length, or a repeat or run of zeros that
//   goes past the last length even at its shortest (zlib first reads its count);
// - lengths that have passed the end-of-block code without giving it one (zlib checks once
//   every length is read);
// - a length/distance pair in a block without distance codes, once the length and its extra
//   bits are in (zlib first reads one more bit);
// - in a block with the fixed codes, the first seven bits of the codes 286 and 287, which
//   stand for no length (zlib first reads the eighth).
// Any other fault both libraries report at the same bit, so it is not looked for here.

#include <cstdint>
#include <optional>
#include <span>

namespace vellomar::platform {

// Bytes of a deflate stream, `offset` bytes after its start.
struct StreamBytes {
  std::span<const uint8_t> bytes;
  uint64_t offset = 0;
};

// Where the input ran out. Positions are bits from the start of the stream.
struct CutBlock {
  StreamBytes head;  // from the byte that holds the block's first bit: its whole header
  StreamBytes tail;  // the last bytes before the end of the input
  uint64_t block_start = 0;
  uint64_t end = 0;
  // The literal or length code being read, or the length/distance pair it began, when the
  // cut is inside the block's data.
  std::optional<uint64_t> code_start;
};

bool cut_block_shows_fault(const CutBlock& cut);

}  // namespace vellomar::platform
