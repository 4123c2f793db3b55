#pragma once

// The one reader of decimal numbers. It never consults the C locale, which a windowing library
// or the user's environment may change: the digits are ASCII and the decimal point is '.'.
// Each caller applies its own rules around it (an optional "+", a range, what a fault gives).

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellomar {

bool is_ascii_digit(char c);

// One or more ASCII digits and nothing else (no sign, no white space), read as an unsigned
// decimal number; nothing for any other text and for a number beyond 64 bits.
std::optional<uint64_t> parse_decimal_digits(std::string_view digits);

// A decimal floating-point number read as the nearest 32-bit float: an optional sign, then
// digits with an optional decimal point (".5" and "5." included) and an optional exponent,
// or one of the words inf, infinity, nan in any letter case. A value beyond the float range
// gives an infinity and one too small for it a zero, both with the text's sign. Nothing for
// any other text (hexadecimal forms, white space and "nan(...)" payloads included).
std::optional<float> parse_decimal_float(std::string_view text);

}  // namespace vellomar
