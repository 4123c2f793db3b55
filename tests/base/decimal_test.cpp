/*
 * Checks the two decimal readers: whole numbers from bare ASCII digit runs within 64 bits, and
 * floats from decimal forms with a sign, an exponent, or the infinity and NaN words.
 */
#include "base/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vellomar {
namespace {

TEST(ParseDecimalDigits, ReadsAsciiDigitsWithinSixtyFourBitsOnly) {
  struct Case {
    std::string text;
    std::optional<uint64_t> expected;
  };
  // The two 20-digit cases sit on the 64-bit limit: the largest value reads, and one more gives no
  // value. Leading zeros are accepted, but any other character, white space included, rejects the
  // whole text.
  const Case cases[] = {
      {"0", 0},
      {"007", 7},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+1", std::nullopt},  // signs are the caller's rule
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE is no ASCII digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_decimal_digits(c.text), c.expected) << c.text;
  }
}

TEST(ParseDecimalFloat, ReadsTheDecimalFormRoundedToTheNearestFloat) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  struct Case {
    std::string text;
    std::optional<float> expected;
  };
  // Exponents far past the float range still give infinity or zero rather than no value. 16777217
  // is 2^24 + 1, halfway between the floats 16777216 and 16777218. Spaces, commas, hex forms and
  // partial words give no value.
  const Case cases[] = {
      {"250.5", 250.5f},
      {"-0.5", -0.5f},
      {"+2.5", 2.5f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"2.5E+1", 25.0f},
      {"1e-3", 0.001f},
      {"0.1", 0.1f},
      {"16777217", 16777216.0f},  // ties go to the even neighbour
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"inf", kInfinity},
      {"-Infinity", -kInfinity},
      {"1e50", kInfinity},  // beyond the float range
      {"-1e50", -kInfinity},
      {"123456789e99999999999999999999", kInfinity},
      {"1e-50", 0.0f},  // too small for a float
      {"0.000001e-99999999999999999999", 0.0f},
      {"0e999999", 0.0f},
      {"", std::nullopt},
      {"+", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"0x10", std::nullopt},
      {"1,5", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"nan(1)", std::nullopt},
      {"infin", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<float> parsed = parse_decimal_float(c.text);
    // ASSERT rather than EXPECT, because the dereference below needs a value on both sides.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(*parsed, *c.expected) << c.text;
    }
  }
  // These are checked apart because == cannot see them: -0.0f equals 0.0f, and NaN equals nothing.
  EXPECT_TRUE(std::signbit(*parse_decimal_float("-1e-50")));
  EXPECT_TRUE(std::isnan(*parse_decimal_float("NaN")));
  EXPECT_TRUE(std::isnan(*parse_decimal_float("-nan")));
}

}  // namespace
}  // namespace vellomar
