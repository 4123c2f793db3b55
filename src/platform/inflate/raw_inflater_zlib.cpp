// The inflater on zlib, for builds without ISA-L.

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

#include "platform/raw_inflater.h"

namespace vellomar::platform {

struct RawInflater::State {
  z_stream stream{};
  bool started = false;
  bool finished = false;
  ~State() {
    if (started) inflateEnd(&stream);
  }
};

std::string_view inflater_library() {
  return "zlib";
}

RawInflater::RawInflater() : state_(std::make_unique<State>()) {
  // Negative window bits: raw deflate, no zlib wrapper. The only failure is memory.
  if (inflateInit2(&state_->stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  state_->started = true;
}

RawInflater::RawInflater(RawInflater&& other) noexcept = default;
RawInflater& RawInflater::operator=(RawInflater&& other) noexcept = default;
RawInflater::~RawInflater() = default;

Result<RawInflater::Step> RawInflater::inflate(std::span<const char> input, std::span<char> output,
                                               bool input_ends) {
  if (state_->finished) return Step{.finished = true};
  z_stream& stream = state_->stream;
  // zlib counts in 32 bits.
  constexpr size_t kMost = std::numeric_limits<uInt>::max();
  uInt in_size = static_cast<uInt>(std::min(input.size(), kMost));
  uInt out_size = static_cast<uInt>(std::min(output.size(), kMost));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = in_size;
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = out_size;
  int status = ::inflate(&stream, Z_NO_FLUSH);
  // Z_BUF_ERROR only says that no progress was possible: more input is needed.
  if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
    return fail("corrupt deflate stream");
  }
  state_->finished = status == Z_STREAM_END;
  Step step{.consumed = in_size - stream.avail_in,
            .produced = out_size - stream.avail_out,
            .finished = state_->finished};
  bool stalled = step.consumed == 0 && step.produced == 0 && !step.finished;
  if (stalled && input_ends) return fail("incomplete deflate stream");
  return step;
}

uint32_t update_crc32(uint32_t crc, std::span<const char> bytes) {
  constexpr size_t kMost = std::numeric_limits<uInt>::max();
  while (!bytes.empty()) {
    size_t piece = std::min(bytes.size(), kMost);
    crc = static_cast<uint32_t>(
        ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece)));
    bytes = bytes.subspan(piece);
  }
  return crc;
}

}  // namespace vellomar::platform
