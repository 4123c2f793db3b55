#include "platform/inflate/cut_block.h"

#include <algorithm>
#include <array>

namespace vellomar::platform {
namespace {

constexpr unsigned kMostLengths = 286 + 30;

// Reads bits in stream order from the kept bytes, up to the end of the input.
class Reader {
 public:
  Reader(const CutBlock& cut, uint64_t position) : cut_(cut), position_(position) {}

  // The next `count` bits as a number, the first one lowest. A bit past the end of the input
  // counts as 0, which gives the smallest number those that are there allow; false when one was
  // missing.
  bool read(unsigned count, unsigned& value) {
    value = 0;
    bool whole = true;
    for (unsigned i = 0; i < count; ++i) {
      std::optional<bool> next = bit(position_++);
      if (!next) whole = false;
      if (next.value_or(false)) value |= 1u << i;
    }
    return whole;
  }

 private:
  std::optional<bool> bit(uint64_t at) const {
    if (at >= cut_.end) return std::nullopt;
    for (const StreamBytes& kept : {cut_.head, cut_.tail}) {
      uint64_t byte = at / 8;
      if (byte >= kept.offset && byte - kept.offset < kept.bytes.size()) {
        return ((kept.bytes[byte - kept.offset] >> (at % 8)) & 1) != 0;
      }
    }
    return std::nullopt;
  }

  const CutBlock& cut_;
  uint64_t position_;
};

// A canonical Huffman code: how many codes each length has, and the symbols in code order.
struct Code {
  std::array<uint16_t, 16> count{};
  std::array<uint16_t, kMostLengths> symbols{};
};

Code make_code(std::span<const uint8_t> lengths) {
  Code code;
  for (uint8_t length : lengths)
    ++code.count[length];
  std::array<uint16_t, 16> next{};
  for (unsigned length = 1; length < 15; ++length)
    next[length + 1] = static_cast<uint16_t>(next[length] + code.count[length]);
  for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    if (lengths[symbol] != 0) code.symbols[next[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
  }
  return code;
}

// The next symbol, or nothing when the input ends inside its code (or the bits are no code's).
std::optional<unsigned> decode(Reader& in, const Code& code) {
  int value = 0;
  int first = 0;
  int index = 0;
  for (unsigned length = 1; length < 16; ++length) {
    unsigned bit;
    if (!in.read(1, bit)) return std::nullopt;
    value |= static_cast<int>(bit);
    int count = code.count[length];
    if (value - first < count) return code.symbols[index + value - first];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return std::nullopt;
}

// Extra bits of the lengths 257 to 285.
constexpr std::array<uint8_t, 29> kLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// The fixed codes of 286 and 287 are "11000110" and "11000111": no other code begins with
// their first seven bits. (The bits of a code come first bit first.)
bool cut_in_unusable_fixed_code(const CutBlock& cut) {
  if (!cut.code_start) return false;
  Reader in(cut, *cut.code_start);
  unsigned code = 0;
  for (int i = 0; i < 7; ++i) {
    unsigned bit;
    if (!in.read(1, bit)) return false;
    code = (code << 1) | bit;
  }
  return code == 0b1100011;
}

}  // namespace

bool cut_block_shows_fault(const CutBlock& cut) {
  Reader in(cut, cut.block_start);
  unsigned type;
  if (!in.read(3, type)) return false;
  if (type >> 1 == 1) return cut_in_unusable_fixed_code(cut);
  if (type >> 1 != 2) return false;  // stored blocks: no such case
  unsigned counts;
  if (!in.read(14, counts)) return false;
  const unsigned literals = 257 + (counts & 31);
  const unsigned distances = 1 + ((counts >> 5) & 31);
  const unsigned code_lengths = 4 + (counts >> 10);
  if (literals > 286 || distances > 30) return false;  // zlib refuses these itself

  static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15};
  std::array<uint8_t, 19> lengths_code{};
  for (unsigned i = 0; i < code_lengths; ++i) {
    unsigned length;
    if (!in.read(3, length)) return false;
    lengths_code[kOrder[i]] = static_cast<uint8_t>(length);
  }
  if (std::all_of(lengths_code.begin(), lengths_code.end(), [](uint8_t l) { return l == 0; })) {
    return true;
  }
  const Code code = make_code(lengths_code);

  // The code lengths; a repeat whose count is cut short is judged at its shortest.
  const unsigned total = literals + distances;
  std::array<uint8_t, kMostLengths> lengths{};
  unsigned have = 0;
  bool cut_short = false;
  while (have < total && !cut_short) {
    std::optional<unsigned> symbol = decode(in, code);
    if (!symbol) {
      cut_short = true;
      break;
    }
    if (*symbol < 16) {
      lengths[have++] = static_cast<uint8_t>(*symbol);
      continue;
    }
    if (*symbol == 16 && have == 0) return true;
    const unsigned extra_bits = *symbol == 16 ? 2 : *symbol == 17 ? 3 : 7;
    unsigned repeat;
    cut_short = !in.read(extra_bits, repeat);
    repeat += *symbol == 18 ? 11 : 3;
    if (have + repeat > total) return true;
    const uint8_t value = *symbol == 16 ? lengths[have - 1] : 0;
    std::fill_n(lengths.begin() + have, repeat, value);
    have += repeat;
  }
  if (cut_short) return have > 256 && lengths[256] == 0;

  // A whole header that zlib accepted: only a pair in a block without distance codes is left.
  const auto distance_lengths = std::span(lengths).subspan(literals, distances);
  bool no_distances = std::all_of(distance_lengths.begin(), distance_lengths.end(),
                                  [](uint8_t l) { return l == 0; });
  if (!no_distances || !cut.code_start) return false;
  Reader pair(cut, *cut.code_start);
  std::optional<unsigned> symbol = decode(pair, make_code(std::span(lengths).first(literals)));
  if (!symbol || *symbol < 257 || *symbol > 285) return false;
  unsigned extra;
  return pair.read(kLengthExtraBits[*symbol - 257], extra);
}

}  // namespace vellomar::platform
