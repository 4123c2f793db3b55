// The inflater on Intel's ISA-L.

#include <isa-l.h>

#include <algorithm>
#include <limits>

#include "platform/raw_inflater.h"

namespace vellomar::platform {

// Holds the ISA-L stream state behind the unique pointer, so a defaulted move only passes that
// pointer on.
struct RawInflater::State {
  inflate_state stream;
};

std::string_view inflater_library() {
  return "ISA-L";
}

RawInflater::RawInflater() : state_(std::make_unique<State>()) {
  isal_inflate_init(&state_->stream);
  state_->stream.crc_flag = 0;  // raw deflate: no wrapper, no checksum of its own
}

RawInflater::RawInflater(RawInflater&& other) noexcept = default;
RawInflater& RawInflater::operator=(RawInflater&& other) noexcept = default;
RawInflater::~RawInflater() = default;

Result<RawInflater::Step> RawInflater::inflate(std::span<const char> input, std::span<char> output,
                                               bool input_ends) {
  inflate_state& stream = state_->stream;
  // Once the final block has ended, further calls report finished without calling the library
  // again.
  if (stream.block_state == ISAL_BLOCK_FINISH) return Step{.finished = true};
  // The library counts in 32 bits.
  constexpr size_t kMost = std::numeric_limits<uint32_t>::max();
  // Spans past 2^32-1 bytes are handed over in part; consumed and produced tell the caller how
  // much was used, so it passes the rest on the next call.
  uint32_t in_size = static_cast<uint32_t>(std::min(input.size(), kMost));
  uint32_t out_size = static_cast<uint32_t>(std::min(output.size(), kMost));
  stream.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(input.data()));
  stream.avail_in = in_size;
  stream.next_out = reinterpret_cast<uint8_t*>(output.data());
  stream.avail_out = out_size;
  int status = isal_inflate(&stream);
  // Only damaged data gives a negative status; running out of input or output is no error.
  if (status < 0 || status == ISAL_NEED_DICT) return fail("corrupt deflate stream");
  Step step{.consumed = in_size - stream.avail_in,
            .produced = out_size - stream.avail_out,
            .finished = stream.block_state == ISAL_BLOCK_FINISH};
  // A call that takes nothing, gives nothing and does not finish, while the caller says no more
  // input comes, means the stream was cut short.
  bool stalled = step.consumed == 0 && step.produced == 0 && !step.finished;
  if (stalled && input_ends) return fail("incomplete deflate stream");
  return step;
}

uint32_t update_crc32(uint32_t crc, std::span<const char> bytes) {
  constexpr size_t kMost = std::numeric_limits<uint32_t>::max();
  while (!bytes.empty()) {
    // Larger spans are checksummed in pieces of at most 2^32-1 bytes, each piece carrying on from
    // the previous crc.
    size_t piece = std::min(bytes.size(), kMost);
    crc = crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(bytes.data()), piece);
    bytes = bytes.subspan(piece);
  }
  return crc;
}

}  // namespace vellomar::platform
