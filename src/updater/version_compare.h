#pragma once

// Version texts in a release manifest are free text, so they are compared by the numbers they
// contain, falling back to plain text when there are none.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vellomar {

// The numbers of a version text one at a time: every run of ASCII digits read as an unsigned
// 64-bit number, in text order. A run too large for 64 bits is passed over.
class VersionNumbers {
 public:
  explicit VersionNumbers(std::string_view text);
  std::optional<uint64_t> next();

 private:
  std::string_view rest_;
};

// The text trimmed of white space and of its leading lower-case 'v's, as numbers.
VersionNumbers version_numbers(std::string_view text);
std::vector<uint64_t> parse_version(std::string_view text);

// True when `candidate` counts as newer than `current`: by the first differing number (a
// missing one counts as 0) when both have numbers, else whenever the trimmed texts differ.
bool version_is_newer(std::string_view candidate, std::string_view current);

}  // namespace vellomar
