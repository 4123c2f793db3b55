// The inflater interface, built once for each back end the machine has (see
// tests/CMakeLists.txt), so the zlib path stays tested where ISA-L does the work.

#include "platform/raw_inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vellomar::platform {
namespace {

// Raw deflate data (no wrapper, as in ZIP entries), made with zlib's encoder; level 0 gives
// stored blocks.
std::string deflate_raw(const std::string& data, int level = 6) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Text-like data over a small vocabulary (long matches) mixed with random runs (literals).
std::string sample_data(size_t size) {
  static const char* const words[] = {"burnout ", "paradise ", "runtime ", "junkyard ", "\r\n"};
  std::mt19937 generator(7);
  std::string data;
  while (data.size() < size) {
    if (generator() % 16 == 0) {
      for (int i = 0; i < 40; ++i)
        data.push_back(static_cast<char>(generator() & 0xFF));
    } else {
      data += words[generator() % 5];
    }
  }
  data.resize(size);
  return data;
}

struct Outcome {
  std::string bytes;
  bool finished = false;
  std::string error;
};

// Feeds `input` in pieces of at most `in_piece` bytes and takes the output in pieces of
// `out_piece`, the way the archive reader does, until the stream ends or stalls. The last
// piece is offered as the end of the input.
Outcome inflate_in_pieces(const std::string& input, size_t in_piece, size_t out_piece) {
  RawInflater inflater;
  Outcome outcome;
  std::vector<char> buffer(out_piece);
  size_t offered_end = 0;
  size_t position = 0;
  while (true) {
    if (position == offered_end) offered_end = std::min(input.size(), position + in_piece);
    std::span<const char> offered(input.data() + position, offered_end - position);
    Result<RawInflater::Step> step = inflater.inflate(offered, buffer, offered_end == input.size());
    if (!step) {
      outcome.error = step.error();
      return outcome;
    }
    EXPECT_LE(step->consumed, offered.size());
    EXPECT_LE(step->produced, buffer.size());
    position += step->consumed;
    outcome.bytes.append(buffer.data(), step->produced);
    if (step->finished) {
      outcome.finished = true;
      return outcome;
    }
    // No progress and nothing more to offer: the stream stops short.
    if (step->consumed == 0 && step->produced == 0 && position == input.size()) return outcome;
  }
}

// Deflate bits in stream order, for hand-made blocks: numbers least significant bit first,
// Huffman codes first bit first (written as "110").
class Bits {
 public:
  Bits& number(unsigned value, int count) {
    for (int i = 0; i < count; ++i)
      push((value >> i) & 1);
    return *this;
  }
  Bits& code(std::string_view code) {
    for (char bit : code)
      push(bit == '1');
    return *this;
  }
  Bits& repeat(std::string_view code, int times) {
    for (int i = 0; i < times; ++i)
      this->code(code);
    return *this;
  }
  // The cases below end on a byte boundary: the bits they cut off are not there at all.
  std::string bytes() const {
    EXPECT_EQ(count_ % 8, 0u) << "the stream must end on a whole byte";
    return bytes_;
  }

 private:
  void push(bool bit) {
    if (count_ % 8 == 0) bytes_.push_back('\0');
    if (bit) bytes_.back() = static_cast<char>(bytes_.back() | (1 << (count_ % 8)));
    ++count_;
  }
  std::string bytes_;
  size_t count_ = 0;
};

// The header of a last block with dynamic codes: 257 + `hlit` literal/length codes, 1 + `hdist`
// distance codes, and the code-lengths code's lengths in the order the format stores them.
Bits dynamic_header(unsigned hlit, unsigned hdist, std::initializer_list<unsigned> code_lengths) {
  Bits bits;
  bits.number(1, 1).number(2, 2).number(hlit, 5).number(hdist, 5);
  bits.number(static_cast<unsigned>(code_lengths.size() - 4), 4);
  for (unsigned length : code_lengths)
    bits.number(length, 3);
  return bits;
}

std::string read_sample(const std::string& name) {
  std::ifstream file(std::string(VELLOMAR_INFLATER_SAMPLES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(RawInflater, IsTheLibraryThisProgramWasBuiltFor) {
  EXPECT_EQ(inflater_library(), VELLOMAR_EXPECTED_INFLATER);
}

TEST(RawInflater, DecodesWhateverTheSizesOfTheInputAndOutputPieces) {
  const std::string data = sample_data(300 * 1024);
  const std::string deflated = deflate_raw(data);
  ASSERT_LT(deflated.size(), data.size() / 2);
  struct Pieces {
    size_t in;
    size_t out;
  };
  // One byte at a time either way, odd sizes, the reader's 64 KiB, and everything at once.
  const Pieces cases[] = {{1, 65536},  {65536, 1},     {7, 1000},
                          {4096, 333}, {65536, 65536}, {deflated.size(), data.size() + 10}};
  for (const Pieces& pieces : cases) {
    SCOPED_TRACE(std::to_string(pieces.in) + " in, " + std::to_string(pieces.out) + " out");
    Outcome outcome = inflate_in_pieces(deflated, pieces.in, pieces.out);
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.finished);
    EXPECT_TRUE(outcome.bytes == data) << outcome.bytes.size() << " bytes";
  }

  Outcome empty = inflate_in_pieces(deflate_raw(""), 1, 16);
  EXPECT_TRUE(empty.finished);
  EXPECT_EQ(empty.bytes, "");
  EXPECT_EQ(empty.error, "");
}

TEST(RawInflater, TellsDamagedDataFromDataThatStopsShort) {
  const std::string data = sample_data(64 * 1024);
  const std::string deflated = deflate_raw(data);

  // A block of the reserved type 3 right at the start.
  Outcome reserved = inflate_in_pieces("\xff\xff" + deflated.substr(2), 4096, 4096);
  EXPECT_EQ(reserved.error, "corrupt deflate stream");
  EXPECT_FALSE(reserved.finished);

  // Cut in half: what came before the cut, then the end of the input says it stopped short.
  Outcome half = inflate_in_pieces(deflated.substr(0, deflated.size() / 2), 4096, 4096);
  EXPECT_EQ(half.error, "incomplete deflate stream");
  EXPECT_FALSE(half.finished);
  EXPECT_TRUE(data.starts_with(half.bytes));
}

TEST(RawInflater, AStreamCutAnywhereIsIncompleteWithEitherLibrary) {
  // Dynamic blocks (cut inside the header too), stored blocks, and a fixed block.
  const std::string streams[] = {
      deflate_raw(sample_data(6000)),
      deflate_raw(sample_data(70000), 0),
      deflate_raw("fixed"),
  };
  for (size_t kind = 0; kind < std::size(streams); ++kind) {
    const std::string& stream = streams[kind];
    SCOPED_TRACE("stream " + std::to_string(kind) + " of " + std::to_string(stream.size()));
    ASSERT_TRUE(inflate_in_pieces(stream, 65536, 65536).finished);
    for (size_t cut = 0; cut < stream.size(); cut += cut < 300 ? 1 : 97) {
      for (size_t piece : {size_t{7}, size_t{65536}}) {
        Outcome outcome = inflate_in_pieces(stream.substr(0, cut), piece, 4096);
        ASSERT_EQ(outcome.error, "incomplete deflate stream") << "cut at " << cut;
      }
    }
  }
}

TEST(RawInflater, AnOverSubscribedCodeIsCorruptToBothAndAnIncompleteOneToZlib) {
  // Hand-made dynamic blocks spelling "AAAAAAAAAA": literal "A" and the end code one bit each,
  // no distance codes. Only the code-lengths code differs.
  struct Case {
    const char* what;
    std::string stream;
    std::string zlib_error;
    std::string isal_error;
  };
  const Case cases[] = {
      {"sound: four codes of two bits",
       std::string("\x05\xe0\x01\x09\x00\x00\x00\x80\x20\x6c\xf3\xff\x29\x01\x20", 15), "", ""},
      {"over-subscribed: three codes of one bit",
       std::string("\x05\xe0\x81\x04\x00\x00\x00\x00\x10\xb0\xf5\x97\x0a\x80", 14),
       "corrupt deflate stream", "corrupt deflate stream"},
      // ISA-L does not check that the code is complete (see raw_inflater.h); the bytes it
      // gives are the ones the stream spells.
      {"incomplete: three codes of two bits",
       std::string("\x05\xe0\x01\x09\x00\x00\x00\x00\x20\x64\xb3\x7f\x29\x01\x20", 15),
       "corrupt deflate stream", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome outcome = inflate_in_pieces(c.stream, 4096, 4096);
    const std::string& expected = inflater_library() == "zlib" ? c.zlib_error : c.isal_error;
    EXPECT_EQ(outcome.error, expected);
    EXPECT_EQ(outcome.finished, expected.empty());
    if (expected.empty()) {
      EXPECT_EQ(outcome.bytes, "AAAAAAAAAA");
    }
  }
}

TEST(RawInflater, AnIncompleteLiteralOrDistanceCodeIsDecodedByIsalAndRefusedByZlib) {
  // Found by fuzzing one library against the other. ISA-L's bytes are those a decoder that
  // accepts incomplete codes gives; the stream's last block ends before its last bytes.
  struct Sample {
    const char* name;
    std::string bytes;
    size_t after_header;  // a length that holds the block's header and part of its codes
  };
  const Sample samples[] = {
      {"incomplete-literal-length-code.deflate", std::string("\xaf\x2c\xc7\xbe\x21\x56\xcc", 7),
       62},
      {"incomplete-distance-code.deflate",
       std::string("\x77\xc9The quick brox\xf9\x6f\xed <AE89\x1e n", 28), 80},
  };
  const bool isal = inflater_library() == "ISA-L";
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    const std::string stream = read_sample(sample.name);
    ASSERT_FALSE(stream.empty());
    for (size_t piece : {size_t{1}, size_t{7}, stream.size()}) {
      Outcome whole = inflate_in_pieces(stream, piece, 4096);
      EXPECT_EQ(whole.error, isal ? "" : "corrupt deflate stream") << piece << " at a time";
      EXPECT_EQ(whole.finished, isal);
      if (isal) {
        EXPECT_EQ(whole.bytes, sample.bytes);
      }
    }
    // Cut short, the stream is incomplete to ISA-L, which sees no fault in it, and still
    // corrupt to zlib, which refuses the code.
    Outcome cut = inflate_in_pieces(stream.substr(0, sample.after_header), 4096, 4096);
    EXPECT_EQ(cut.error, isal ? "incomplete deflate stream" : "corrupt deflate stream");
  }
}

TEST(RawInflater, ABlockCutShortIsCorruptOnceItsBitsShowAFaultWithEitherLibrary) {
  // Each stream ends on a byte boundary inside a dynamic block's header or just after its first
  // codes. ISA-L reports these faults as soon as the bits that show them are in; zlib would
  // read on first, and run out of input.
  struct Case {
    const char* what;
    std::string stream;
    const char* error;
  };
  // Code-lengths code: 0 is "0", 18 (a run of 11 to 138 zeros) is "1". Three zero lengths and
  // a run of 138; a last run of 115 stops just before the end-of-block code's length (256), one
  // of 116 passes it.
  const Bits zeros_to_256 =
      dynamic_header(0, 0, {0, 0, 1, 1}).repeat("0", 3).code("1").number(127, 7).code("1");
  const Case cases[] = {
      {"a repeat of the previous length before any length",
       // 16 is "110", 17 "111", 18 "10", 0 "0"; nothing follows the repeat's code.
       dynamic_header(0, 0, {3, 3, 2, 1}).code("110").bytes(), "corrupt deflate stream"},
      {"a run of zeros past the last length, before its count",
       // 18 is "0", 0 "10", 1 "11". 256 zero lengths, 1 for the end-of-block code, then a run
       // of at least 11 zeros where one length is left.
       dynamic_header(0, 0, {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2})
           .repeat("10", 3)
           .code("0")
           .number(127, 7)
           .code("0")
           .number(104, 7)
           .code("11")
           .code("0")
           .bytes(),
       "corrupt deflate stream"},
      {"no code for the end of the block, before the distance lengths",
       Bits(zeros_to_256).number(105, 7).bytes(), "corrupt deflate stream"},
      {"the same lengths cut before the end-of-block code's",
       Bits(zeros_to_256).number(104, 7).bytes(), "incomplete deflate stream"},
      {"a code-lengths code without codes", dynamic_header(0, 0, {0, 0, 0, 0}).number(0, 3).bytes(),
       "corrupt deflate stream"},
      {"a length in a block without distance codes",
       // Code lengths 0, 1, 2 and 18 are "00", "01", "10", "11": 65 zeros, 1 for "A", 190
       // zeros, 2 for the end of the block and 2 for length 3 (257), 0 for the one distance
       // code. Then "AAAA" ("0" each) and length 3 ("11"), which needs a distance.
       dynamic_header(1, 0, {0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2})
           .code("11")
           .number(54, 7)
           .code("01")
           .code("11")
           .number(127, 7)
           .code("11")
           .number(41, 7)
           .code("10")
           .code("10")
           .code("00")
           .repeat("0", 4)
           .code("11")
           .bytes(),
       "corrupt deflate stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t piece : {size_t{1}, size_t{4096}}) {
      Outcome outcome = inflate_in_pieces(c.stream, piece, 4096);
      EXPECT_EQ(outcome.error, c.error) << piece << " at a time";
      EXPECT_FALSE(outcome.finished);
    }
  }
}

TEST(RawInflater, AFixedBlockCutInsideAnUnusableCodeIsCorruptWithEitherLibrary) {
  // Found by fuzzing: fixed blocks whose input ends right after "1100011", the first seven
  // bits of the fixed codes 286 and 287, which stand for no length. Those bits already show
  // the fault; zlib would wait for the eighth. With "1100010" (the first bits of the lengths
  // 284 and 285) nothing is wrong yet.
  struct Sample {
    const char* name;
    std::string bytes;  // decoded before the cut
  };
  const Sample samples[] = {
      {"fixed-last-block-cut-in-unusable-code.deflate", "AAAA\xe9\xe9"},
      {"fixed-earlier-block-cut-in-unusable-code.deflate", "\xff\xb7L`"},
  };
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    const std::string stream = read_sample(sample.name);
    ASSERT_FALSE(stream.empty());
    std::string usable = stream;
    usable.back() = static_cast<char>(usable.back() & 0x7f);  // the seventh bit cleared
    for (size_t piece : {size_t{1}, size_t{3}, stream.size()}) {
      Outcome cut = inflate_in_pieces(stream, piece, 4096);
      EXPECT_EQ(cut.error, "corrupt deflate stream") << piece << " at a time";
      EXPECT_TRUE(sample.bytes.starts_with(cut.bytes)) << piece << " at a time";
      Outcome near_miss = inflate_in_pieces(usable, piece, 4096);
      EXPECT_EQ(near_miss.error, "incomplete deflate stream") << piece << " at a time";
      EXPECT_EQ(near_miss.bytes, sample.bytes) << piece << " at a time";
    }
  }
}

TEST(RawInflater, ChecksumIsTheZipCrc32InAnyPieces) {
  // The standard check value of CRC-32.
  const std::string check = "123456789";
  EXPECT_EQ(update_crc32(0, check), 0xCBF43926u);
  EXPECT_EQ(update_crc32(0, {}), 0u);

  const std::string data = sample_data(100 * 1024 + 13);
  uint32_t whole = update_crc32(0, data);
  EXPECT_EQ(whole, static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                                 static_cast<uInt>(data.size()))));
  uint32_t pieces = 0;
  for (size_t start = 0; start < data.size(); start += 4099) {
    pieces = update_crc32(
        pieces, std::span(data).subspan(start, std::min<size_t>(4099, data.size() - start)));
  }
  EXPECT_EQ(pieces, whole);
}

}  // namespace
}  // namespace vellomar::platform
