#include "base/decimal.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "base/text.h"

namespace vellomar {
namespace {

size_t count_digits(std::string_view text, size_t at) {
  size_t count = 0;
  while (at + count < text.size() && is_ascii_digit(text[at + count]))
    ++count;
  return count;
}

// The parts of an unsigned float text; empty when the text is not one.
struct FloatText {
  std::string_view whole;     // digits before the point
  std::string_view fraction;  // digits after it
  std::string_view exponent;  // digits of the exponent, its sign left out
  bool negative_exponent = false;
};

std::optional<FloatText> split_float_text(std::string_view text) {
  FloatText parts;
  size_t at = count_digits(text, 0);
  parts.whole = text.substr(0, at);
  if (at < text.size() && text[at] == '.') {
    size_t fraction = count_digits(text, at + 1);
    parts.fraction = text.substr(at + 1, fraction);
    at += 1 + fraction;
  }
  if (parts.whole.empty() && parts.fraction.empty()) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      parts.negative_exponent = text[at] == '-';
      ++at;
    }
    size_t exponent = count_digits(text, at);
    if (exponent == 0) return std::nullopt;
    parts.exponent = text.substr(at, exponent);
    at += exponent;
  }
  if (at != text.size()) return std::nullopt;
  return parts;
}

// For a value outside the float range: true when it is too large, false when too small.
// The power of ten of its first significant digit decides, the exponent saturated.
bool beyond_largest(const FloatText& parts) {
  int64_t power = 0;
  size_t first = parts.whole.find_first_not_of('0');
  if (first != std::string_view::npos) {
    power = static_cast<int64_t>(parts.whole.size() - first) - 1;
  } else {
    size_t in_fraction = parts.fraction.find_first_not_of('0');
    if (in_fraction == std::string_view::npos) return false;  // zero: never out of range
    power = -static_cast<int64_t>(in_fraction) - 1;
  }
  constexpr int64_t kFar = int64_t{1} << 40;  // beyond any float, far from overflow itself
  int64_t exponent = 0;
  for (char c : parts.exponent) {
    exponent = exponent * 10 + (c - '0');
    if (exponent > kFar) {
      exponent = kFar;
      break;
    }
  }
  power += parts.negative_exponent ? -exponent : exponent;
  return power >= 0;
}

}  // namespace

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

std::optional<uint64_t> parse_decimal_digits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t number = 0;
  for (char c : digits) {
    if (!is_ascii_digit(c)) return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (number > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  return number;
}

std::optional<float> parse_decimal_float(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  float magnitude = 0;
  std::string lowered = ascii_lowercase(text);
  if (lowered == "inf" || lowered == "infinity") {
    magnitude = std::numeric_limits<float>::infinity();
  } else if (lowered == "nan") {
    magnitude = std::numeric_limits<float>::quiet_NaN();
  } else {
    std::optional<FloatText> parts = split_float_text(text);
    if (!parts) return std::nullopt;
    // from_chars rounds correctly and ignores the locale; out of range it leaves the value.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude,
                                        std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
      magnitude = beyond_largest(*parts) ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (error != std::errc() || end != text.data() + text.size()) {
      return std::nullopt;
    }
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace vellomar
