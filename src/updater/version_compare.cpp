/*
 * Reads version texts as sequences of ASCII digit runs and compares two of them number by number.
 * version_numbers first strips white space and leading 'v's, parse_version gathers the whole
 * sequence, and version_is_newer pads the shorter one with zeros.
 */
#include "updater/version_compare.h"

#include <algorithm>
#include <limits>

#include "base/decimal.h"
#include "base/text.h"

namespace vellomar {
VersionNumbers::VersionNumbers(std::string_view text) : rest_(text) {}

std::optional<uint64_t> VersionNumbers::next() {
  while (true) {
    size_t start = 0;
    while (start < rest_.size() && !is_ascii_digit(rest_[start]))
      ++start;
    if (start == rest_.size()) return std::nullopt;
    size_t end = start;
    while (end < rest_.size() && is_ascii_digit(rest_[end]))
      ++end;
    // A run too large for 64 bits is skipped.
    std::optional<uint64_t> value = parse_decimal_digits(rest_.substr(start, end - start));
    // The whole run is dropped even when it overflowed, so the loop goes on after it and the next
    // call never sees it again.
    rest_.remove_prefix(end);
    if (value) return value;
  }
}

VersionNumbers version_numbers(std::string_view text) {
  text = trim_unicode_whitespace(text);
  while (!text.empty() && text.front() == 'v')
    text.remove_prefix(1);
  return VersionNumbers(text);
}

std::vector<uint64_t> parse_version(std::string_view text) {
  std::vector<uint64_t> numbers;
  VersionNumbers sequence = version_numbers(text);
  while (std::optional<uint64_t> number = sequence.next())
    numbers.push_back(*number);
  return numbers;
}

bool version_is_newer(std::string_view candidate, std::string_view current) {
  std::vector<uint64_t> a = parse_version(candidate);
  std::vector<uint64_t> b = parse_version(current);
  // When either side has no numbers, any difference counts as newer, so "beta" against "1.0" is
  // true both ways round.
  if (a.empty() || b.empty())
    return trim_unicode_whitespace(candidate) != trim_unicode_whitespace(current);
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    uint64_t left = i < a.size() ? a[i] : 0;
    uint64_t right = i < b.size() ? b[i] : 0;
    if (left != right) return left > right;
  }
  return false;
}

}  // namespace vellomar
