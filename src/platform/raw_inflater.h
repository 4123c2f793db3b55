#pragma once

// Decoding of raw deflate data, as ZIP entries hold it, and the CRC-32 that ZIP archives carry.
// One of two libraries does the work, chosen when the build is configured: ISA-L, which is
// several times faster on x86-64, or zlib, which builds everywhere. Both give the same bytes
// for every sound stream and the same checksums. A stream that either refuses is "corrupt
// deflate stream" when the bytes that are there already show a fault, and "incomplete deflate
// stream" when they end before the last block does without one. Where zlib would notice a fault
// only after bits that are not there, the zlib back end looks at the cut block itself
// (inflate/cut_block.h), so the text follows the fault, not the library.
//
// The one place where the libraries differ: ISA-L does not check that a dynamic block's codes
// are complete, be it the code-lengths code, the literal/length code or the distance code
// (zlib's "invalid code lengths set", "invalid literal/lengths set", "invalid distances set";
// a lone code of one bit in the literal/length or distance code, or no distance code at all,
// is fine to both, while zlib refuses a lone code of one bit in the code-lengths code). For a
// stream with such a block:
// - zlib refuses it, "corrupt deflate stream", once it has read the lengths of that code;
// - ISA-L decodes it as long as it meets no missing code, giving exactly the bytes the stream
//   spells; it says "corrupt deflate stream" when it meets one or another fault, and
//   "incomplete deflate stream" when the input ends first.
// An over-subscribed code, and a code-lengths code without a single code, are corrupt to both.
// The ZIP reader checks every entry's CRC-32 and size whichever library decoded it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/result.h"

namespace vellomar::platform {

// The library behind the inflater and the checksum: "ISA-L" or "zlib".
std::string_view inflater_library();

// Decodes one raw deflate stream piece by piece. Memory stays fixed whatever the stream's
// size: the library's state and its 32 KiB window.
class RawInflater {
 public:
  struct Step {
    size_t consumed = 0;    // input bytes used up; the rest must be offered again
    size_t produced = 0;    // bytes written to the start of the output
    bool finished = false;  // the stream's last block has been decoded and handed out
  };

  RawInflater();
  RawInflater(RawInflater&& other) noexcept;
  RawInflater& operator=(RawInflater&& other) noexcept;
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;
  ~RawInflater();

  // Decodes as much of `input` into a non-empty `output` as fits. A step with nothing consumed
  // and nothing produced needs more input; when `input_ends` says that nothing follows
  // `input`, the stream stops short instead: "incomplete deflate stream". Data that is not
  // deflate gives "corrupt deflate stream".
  Result<Step> inflate(std::span<const char> input, std::span<char> output,
                       bool input_ends = false);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The running CRC-32 (the polynomial of ZIP and zlib) after `bytes`; start with 0.
uint32_t update_crc32(uint32_t crc, std::span<const char> bytes);

}  // namespace vellomar::platform
