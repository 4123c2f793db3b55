// The inflater on zlib, for builds without ISA-L.

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <vector>

#include "platform/inflate/cut_block.h"
#include "platform/raw_inflater.h"

namespace vellomar::platform {

// A dynamic block's header takes at most 4,498 bits.
constexpr size_t kHeaderBytes = 564;

struct RawInflater::State {
  z_stream stream{};
  bool started = false;
  bool finished = false;
  // What a stream cut short is judged by (see cut_block.h): the bytes zlib has taken, the first
  // bytes of the block it is in, and the last ones it took.
  uint64_t taken = 0;
  uint64_t block_start = 0;  // in bits
  std::vector<uint8_t> head;
  std::array<uint8_t, 8> tail{};
  ~State() {
    if (started) inflateEnd(&stream);
  }

  // Notes the bytes zlib has just taken.
  void took(std::span<const uint8_t> bytes) {
    bool head_open = head.size() < kHeaderBytes && block_start / 8 + head.size() == taken;
    if (head_open) {
      size_t count = std::min(bytes.size(), kHeaderBytes - head.size());
      head.insert(head.end(), bytes.begin(), bytes.begin() + count);
    }
    size_t fresh = std::min(bytes.size(), tail.size());
    std::copy(tail.begin() + fresh, tail.end(), tail.begin());
    std::copy(bytes.end() - fresh, bytes.end(), tail.end() - fresh);
    taken += bytes.size();
  }

  // The bit where zlib stands: the bits it holds are not yet used.
  uint64_t position() const { return taken * 8 - static_cast<unsigned>(stream.data_type & 63); }

  // zlib stopped between two blocks: the next one starts where it stands.
  void block_starts() {
    block_start = position();
    uint64_t first = block_start / 8;
    head.clear();
    for (uint64_t byte = first; byte < taken; ++byte)
      head.push_back(tail[tail.size() - static_cast<size_t>(taken - byte)]);
  }

  bool cut_shows_fault() {
    CutBlock cut{.head = {head, block_start / 8},
                 .tail = {std::span(tail).last(static_cast<size_t>(std::min<uint64_t>(taken, 8))),
                          taken - std::min<uint64_t>(taken, 8)},
                 .block_start = block_start,
                 .end = taken * 8};
    // Inside a block's data zlib marks how many bits of the code it is reading it has used
    // already; elsewhere the mark is negative.
    long mark = inflateMark(&stream);
    if (mark >= 0) cut.code_start = position() - static_cast<uint64_t>(mark >> 16);
    return cut_block_shows_fault(cut);
  }
};

std::string_view inflater_library() {
  return "zlib";
}

RawInflater::RawInflater() : state_(std::make_unique<State>()) {
  // Negative window bits: raw deflate, no zlib wrapper. The only failure is memory.
  if (inflateInit2(&state_->stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  state_->started = true;
  state_->head.reserve(kHeaderBytes);
}

RawInflater::RawInflater(RawInflater&& other) noexcept = default;
RawInflater& RawInflater::operator=(RawInflater&& other) noexcept = default;
RawInflater::~RawInflater() = default;

Result<RawInflater::Step> RawInflater::inflate(std::span<const char> input, std::span<char> output,
                                               bool input_ends) {
  State& state = *state_;
  if (state.finished) return Step{.finished = true};
  z_stream& stream = state.stream;
  // zlib counts in 32 bits.
  constexpr size_t kMost = std::numeric_limits<uInt>::max();
  uInt in_size = static_cast<uInt>(std::min(input.size(), kMost));
  uInt out_size = static_cast<uInt>(std::min(output.size(), kMost));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = in_size;
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = out_size;
  int status;
  while (true) {
    // Z_BLOCK stops between blocks, so that the start of each block is known.
    const Bytef* before = stream.next_in;
    status = ::inflate(&stream, Z_BLOCK);
    state.took(std::span(reinterpret_cast<const uint8_t*>(before),
                         static_cast<size_t>(stream.next_in - before)));
    bool between_blocks = status == Z_OK && (stream.data_type & 128) != 0;
    if (!between_blocks) break;
    state.block_starts();
    bool last_ended = (stream.data_type & 64) != 0;
    if (stream.avail_in == 0 && !last_ended) break;
  }
  // Z_BUF_ERROR only says that no progress was possible: more input is needed.
  if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
    return fail("corrupt deflate stream");
  }
  state.finished = status == Z_STREAM_END;
  Step step{.consumed = in_size - stream.avail_in,
            .produced = out_size - stream.avail_out,
            .finished = state.finished};
  bool stalled = step.consumed == 0 && step.produced == 0 && !step.finished;
  if (stalled && input_ends) {
    if (state.cut_shows_fault()) return fail("corrupt deflate stream");
    return fail("incomplete deflate stream");
  }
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
